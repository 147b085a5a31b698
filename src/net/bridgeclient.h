#pragma once

#include "appconfig.h"
#include "records.h"
#include "result.h"
#include "settings.h"
#include "statesnapshot.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QHttpMultiPart;
class QNetworkAccessManager;

namespace kelvo {

struct HttpReply;
struct HttpRequest;
enum class Method;

/// Every REST request the client makes to the Bridge. Each operation reads the Settings
/// current at the moment it is called and yields its value or the one message text the
/// user sees for its failure. It keeps no state between calls.
class BridgeClient {
public:
    using SettingsSource = std::function<Settings()>;

    BridgeClient(QNetworkAccessManager &network, SettingsSource settings);

    QCoro::Task<Result<StateSnapshot>> fetchState(bool force);
    QCoro::Task<Result<AppConfig>> fetchAppConfig();
    QCoro::Task<Result<>> saveAppConfig(AppConfig config);

    /// Uploads a recording; the media type decides the file name the Bridge sees.
    QCoro::Task<Result<QString>> transcribe(QByteArray audio, QString mediaType);
    /// The audio bytes of the spoken text, whatever format the Bridge chose.
    QCoro::Task<Result<QByteArray>> synthesizeSpeech(QString text);

    struct SourceAdded {
        QString id;
        QString detail;
    };
    QCoro::Task<Result<SourceAdded>> addSource(SourceForm form);
    QCoro::Task<Result<QString>> testSource(QString id);
    QCoro::Task<Result<>> removeSource(QString id);

    QCoro::Task<Result<QList<Automation>>> listAutomations();
    /// action is "run", "pause" or "resume".
    QCoro::Task<Result<>> automationAction(QString id, QString action);

    QCoro::Task<Result<QList<CatalogEntry>>> fetchCatalog();
    QCoro::Task<Result<>> installIntegration(QString name, QJsonObject keys);
    QCoro::Task<Result<>> removeIntegration(QString name);
    QCoro::Task<Result<>> loginIntegration(QString name);

    QCoro::Task<Result<QList<RunRecord>>> listRuns(int days = 7);
    QCoro::Task<Result<QList<Goal>>> listGoals();
    /// The Bridge's optional note about the started goal.
    QCoro::Task<Result<QString>> startGoal(QString text);
    /// action is "pause", "resume" or "clear".
    QCoro::Task<Result<>> goalAction(QString action);

    QCoro::Task<Result<QList<MemoryItem>>> listMemories();
    QCoro::Task<Result<QList<DocumentRecord>>> listDocuments();
    QCoro::Task<Result<>> uploadDocument(QString filePath);
    /// The same upload, telling onProgress how many bytes of the request body went out.
    QCoro::Task<Result<>> uploadDocument(QString filePath, std::function<void(qint64 sent, qint64 total)> onProgress);
    QCoro::Task<Result<QString>> fetchDocumentText(QString name);
    QCoro::Task<Result<>> deleteDocument(QString name);

    QCoro::Task<Result<QStringList>> listRules();
    QCoro::Task<Result<>> removeRule(QString pattern);

    QCoro::Task<Result<QList<SpecialistEntry>>> listSpecialists();
    QCoro::Task<Result<>> deleteSpecialist(QString id);

    QCoro::Task<Result<QList<QJsonObject>>> listMissions();
    QCoro::Task<Result<QJsonObject>> createMission(QString brief, QString business);
    /// Saves under the mission's `id`; the body carries neither `id` nor `created`.
    QCoro::Task<Result<>> saveMission(QJsonObject mission);
    QCoro::Task<Result<>> deleteMission(QString id);
    QCoro::Task<Result<QJsonObject>> fetchRoleTemplates();

private:
    /// Method, URL and key from the Settings current now.
    [[nodiscard]] HttpRequest request(Method method, const QString &path) const;
    QCoro::Task<HttpReply> call(Method method, QString path, std::optional<QJsonObject> body = std::nullopt);
    QCoro::Task<HttpReply> upload(QString path, QHttpMultiPart *multipart,
                                  const std::function<void(qint64, qint64)> &onProgress = {});

    QNetworkAccessManager &m_network;
    SettingsSource m_settings;
};

} // namespace kelvo
