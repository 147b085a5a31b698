/*
 * Keeps the collections as JSON values in one map and mirrors each to its own file when there is a
 * data folder. Call open first: it loads or seeds each collection, and until then the getters
 * return empty values. Afterwards reads are served from memory alone, and changes pass through
 * replace, which updates the map and then writes that one file. Without a data folder the same
 * path runs, but the disk steps are skipped.
 */
#include "store.h"

#include "demodata.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcStore, "kelvo.devbridge.store")

namespace devbridge {

namespace {

// open walks this list, so a new enumerator must be added here too; otherwise its collection is
// not loaded and reads as empty.
constexpr Collection allCollections[] = {
    Collection::AppConfig, Collection::Sources,     Collection::Automations,
    Collection::Catalog,   Collection::Goals,       Collection::Rules,
    Collection::Specialists, Collection::Missions,  Collection::Documents,
};

QString fileName(Collection collection)
{
    // There is no default case, so the compiler can warn about an enumerator without a file name.
    // A value outside the enum would reach Q_UNREACHABLE, which is undefined behaviour.
    switch (collection) {
    case Collection::AppConfig: return u"appconfig.json"_s;
    case Collection::Sources: return u"sources.json"_s;
    case Collection::Automations: return u"automations.json"_s;
    case Collection::Catalog: return u"integrations.json"_s;
    case Collection::Goals: return u"goals.json"_s;
    case Collection::Rules: return u"rules.json"_s;
    case Collection::Specialists: return u"specialists.json"_s;
    case Collection::Missions: return u"missions.json"_s;
    case Collection::Documents: return u"documents.json"_s;
    }
    Q_UNREACHABLE();
}

bool holdsObject(Collection collection)
{
    // load compares the root of a file with this answer, so a collection stored as an object must
    // be named here or its file is rejected.
    return collection == Collection::AppConfig;
}

QByteArray toJson(const QJsonValue &value)
{
    // A value that is not an array is written as an object; a null value would become {}.
    return value.isArray() ? QJsonDocument(value.toArray()).toJson()
                           : QJsonDocument(value.toObject()).toJson();
}

} // namespace

Store::Store(QString dataDir) : m_dataDir(std::move(dataDir)) {}

// Sets error only when it returns false, which happens only if the folder cannot be created.
// Unusable or unwritable collection files are logged and do not stop the start.
bool Store::open(const QDateTime &now, QString *error)
{
    if (isPersistent()) {
        QDir dir(m_dataDir);
        if (!dir.exists()) {
            // Creating "." makes the folder itself and any missing parents. Permissions are set
            // only on a folder created here; an existing one keeps its own.
            if (!dir.mkpath(u"."_s)) {
                *error = u"cannot create the data folder %1"_s.arg(m_dataDir);
                return false;
            }
            // The folder holds the API key and source secrets.
            QFile::setPermissions(m_dataDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    for (Collection collection : allCollections)
        load(collection, now);
    return true;
}

// Returns a copy: edits to it reach the store only through replace.
QJsonArray Store::array(Collection collection) const
{
    return m_values.value(collection).toArray();
}

QJsonObject Store::object(Collection collection) const
{
    return m_values.value(collection).toObject();
}

void Store::replace(Collection collection, const QJsonValue &value)
{
    // Memory changes first, so when the write fails the new value still counts for this run and
    // only a warning is logged.
    m_values.insert(collection, value);
    write(collection);
}

bool Store::removeById(Collection collection, const QString &id)
{
    QJsonArray elements = array(collection);
    for (qsizetype i = 0; i < elements.size(); ++i) {
        // Stops at the first match, so the index shift after removeAt does not matter. Without a
        // match nothing is written.
        if (elements.at(i).toObject().value(u"id").toString() == id) {
            elements.removeAt(i);
            replace(collection, elements);
            return true;
        }
    }
    return false;
}

void Store::load(Collection collection, const QDateTime &now)
{
    if (isPersistent()) {
        QFile file(filePath(collection));
        if (file.open(QIODevice::ReadOnly)) {
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
            // Valid JSON with the wrong root, such as {} in goals.json, is treated like a broken
            // file.
            const bool shapeOk = holdsObject(collection) ? document.isObject() : document.isArray();
            if (parseError.error == QJsonParseError::NoError && shapeOk) {
                m_values.insert(collection, holdsObject(collection) ? QJsonValue(document.object())
                                                                    : QJsonValue(document.array()));
                return;
            }
            // Keep the broken file for inspection; it is replaced at the next change only.
            qCWarning(lcStore).noquote() << file.fileName()
                                         << "is not usable JSON; starting from the demo data";
            m_values.insert(collection, demoSeed(collection, now));
            return;
        }
    }
    m_values.insert(collection, demoSeed(collection, now));
    write(collection); // fixes the seed (its dates) for later starts
}

void Store::write(Collection collection) const
{
    if (!isPersistent())
        return;
    // QSaveFile writes to a temporary file and replaces the target only in commit, so leaving
    // early or failing midway keeps the previous file whole.
    QSaveFile file(filePath(collection));
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcStore).noquote() << "cannot write" << file.fileName() << file.errorString();
        return;
    }
    // Sources carry secrets (header values): owner-only like the key file.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(toJson(m_values.value(collection)));
    if (!file.commit())
        qCWarning(lcStore).noquote() << "cannot write" << file.fileName() << file.errorString();
}

QString Store::filePath(Collection collection) const
{
    return QDir(m_dataDir).filePath(fileName(collection));
}

} // namespace devbridge
