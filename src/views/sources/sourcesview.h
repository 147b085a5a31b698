#pragma once

#include "catalogrules.h"
#include "records.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <qcoro/qcorotask.h>
#include <qqmlintegration.h>

namespace kelvo {

class BridgeClient;
class DialogHost;
class FrameState;
class SettingsController;
class SnapshotRefresher;
class SourceSheet;

/// The Sources view for the whole run: the tab, search text and category the grid is
/// narrowed to, the catalog of the last load, the install under way, and the tiles and
/// texts that follow from them and the snapshot's custom sources. Every action writes its
/// outcome to the frame's notice line.
class SourcesView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    /// "browse" or "connected".
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY queryChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY queryChanged)
    /// "All" or one name of the category list.
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY queryChanged)
    /// The category drop-down: one record {value, label} per option.
    Q_PROPERTY(QVariantList categoryOptions READ categoryOptions CONSTANT)
    Q_PROPERTY(QString connectedTabLabel READ connectedTabLabel NOTIFY tilesChanged)
    /// One record per tile in grid order: key, kind ("custom", "telegram", "catalog"),
    /// name, colour, letter, connected, tooltip, and the actions: canTest, canRemove,
    /// canLogin, canConnect, connectLabel, connectEnabled.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY tilesChanged)
    Q_PROPERTY(bool catalogLoading READ catalogLoading NOTIFY tilesChanged)
    /// Empty while the catalog is.
    Q_PROPERTY(QString countLine READ countLine NOTIFY tilesChanged)
    Q_PROPERTY(QString installing READ installing NOTIFY tilesChanged)
    Q_PROPERTY(QString assistantLine READ assistantLine NOTIFY tilesChanged)
    Q_PROPERTY(SourceSheet *sheet READ sheet CONSTANT)

public:
    /// The Core restarts after an install or a removal; the catalog is read again after it.
    static constexpr int kReloadDelayMs = 1500;

    struct Services {
        BridgeClient &bridge;
        SettingsController &settings;
        SnapshotRefresher &refresher;
        FrameState &frame;
        DialogHost *dialogs = nullptr;
    };

    explicit SourcesView(Services services, QObject *parent = nullptr);
    ~SourcesView() override;

    [[nodiscard]] QString tab() const { return m_query.connectedTab ? QStringLiteral("connected") : QStringLiteral("browse"); }
    void setTab(const QString &tab);
    [[nodiscard]] QString search() const { return m_query.search; }
    void setSearch(const QString &text);
    [[nodiscard]] QString category() const { return m_query.category; }
    void setCategory(const QString &category);
    [[nodiscard]] static QVariantList categoryOptions();
    [[nodiscard]] QString connectedTabLabel() const;
    [[nodiscard]] QVariantList tiles() const;
    [[nodiscard]] bool catalogLoading() const { return m_catalog.isEmpty(); }
    [[nodiscard]] QString countLine() const;
    [[nodiscard]] QString installing() const { return m_installing; }
    [[nodiscard]] QString assistantLine() const;
    [[nodiscard]] SourceSheet *sheet() const { return m_sheet; }

    /// Replaces the catalog with the Bridge's, or with nothing when it cannot be read.
    QCoro::Task<> loadCatalog();
    /// The install flow: one prompt per needed key, then the install. Only one at a time.
    QCoro::Task<> connectEntry(QString name);
    QCoro::Task<> disconnectEntry(QString name);
    QCoro::Task<> loginEntry(QString name);
    QCoro::Task<> testSource(QString id);
    QCoro::Task<> removeSource(QString id);

    // What the screen calls.
    Q_INVOKABLE void connectTile(const QString &name) { connectEntry(name); }
    Q_INVOKABLE void disconnectTile(const QString &name) { disconnectEntry(name); }
    Q_INVOKABLE void loginTile(const QString &name) { loginEntry(name); }
    Q_INVOKABLE void testTile(const QString &id) { testSource(id); }
    Q_INVOKABLE void removeTile(const QString &id) { removeSource(id); }
    Q_INVOKABLE void openTelegram();
    Q_INVOKABLE void openSheet();
    Q_INVOKABLE void close();

signals:
    void queryChanged();
    void tilesChanged();
    /// After every load of the catalog, successful or not.
    void catalogLoaded();

private:
    void setCatalog(QList<CatalogEntry> catalog);
    void setInstalling(const QString &name);
    void setNotice(const QString &text);
    [[nodiscard]] QList<SourceRecord> customSources() const;
    [[nodiscard]] std::optional<CatalogEntry> entryNamed(const QString &name) const;
    /// Reads the catalog again; a failure keeps the old one.
    QCoro::Task<> reloadCatalog();

    Services m_services;
    SourceSheet *m_sheet;
    SourcesQuery m_query;
    QList<CatalogEntry> m_catalog;
    QString m_installing;
    QTimer m_reload;
};

} // namespace kelvo
