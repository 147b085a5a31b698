#pragma once

#include "records.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <qcoro/qcorotask.h>
#include <qqmlintegration.h>

#include <functional>

namespace kelvo {

class BridgeClient;

/// The state of the custom-source sheet: its form, whether it is being submitted and the line that
/// reports the outcome. The admin URL and the header value are secrets: they leave this
/// object only in the request that adds the source, are never logged, and are dropped as
/// soon as the source is added.
class SourceSheet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the Sources view")
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY formChanged)
    Q_PROPERTY(QString sourceId READ sourceId WRITE setSourceId NOTIFY formChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged)
    Q_PROPERTY(QString adminUrl READ adminUrl WRITE setAdminUrl NOTIFY formChanged)
    Q_PROPERTY(QString baseUrl READ baseUrl WRITE setBaseUrl NOTIFY formChanged)
    Q_PROPERTY(QString headerName READ headerName WRITE setHeaderName NOTIFY formChanged)
    Q_PROPERTY(QString headerValue READ headerValue WRITE setHeaderValue NOTIFY formChanged)
    Q_PROPERTY(QString account READ account WRITE setAccount NOTIFY formChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY formChanged)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY busyChanged)
    /// The type drop-down: one record {value, label} per type.
    Q_PROPERTY(QVariantList typeOptions READ typeOptions CONSTANT)

public:
    /// Forced refresh of the snapshot, after which the new source shows as a tile.
    using Refresh = std::function<void()>;

    SourceSheet(BridgeClient &bridge, Refresh refresh, QObject *parent = nullptr);

    [[nodiscard]] QString type() const { return m_form.type; }
    void setType(const QString &v) { edit(m_form.type, v); }
    [[nodiscard]] QString sourceId() const { return m_form.id; }
    /// Ids are lower case whatever is typed.
    void setSourceId(const QString &v);
    [[nodiscard]] QString name() const { return m_form.name; }
    void setName(const QString &v) { edit(m_form.name, v); }
    [[nodiscard]] QString adminUrl() const { return m_form.adminUrl; }
    void setAdminUrl(const QString &v) { edit(m_form.adminUrl, v); }
    [[nodiscard]] QString baseUrl() const { return m_form.baseUrl; }
    void setBaseUrl(const QString &v) { edit(m_form.baseUrl, v); }
    [[nodiscard]] QString headerName() const { return m_form.headerName; }
    void setHeaderName(const QString &v) { edit(m_form.headerName, v); }
    [[nodiscard]] QString headerValue() const { return m_form.headerValue; }
    void setHeaderValue(const QString &v) { edit(m_form.headerValue, v); }
    [[nodiscard]] QString account() const { return m_form.account; }
    void setAccount(const QString &v) { edit(m_form.account, v); }

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] bool canSubmit() const { return !m_busy && !m_form.id.isEmpty(); }
    [[nodiscard]] QString submitLabel() const;
    [[nodiscard]] static QVariantList typeOptions();

    /// "Add & test": adds the source with the whole form, which the Bridge tests. Does
    /// nothing while the form cannot be submitted.
    QCoro::Task<> submit();
    Q_INVOKABLE void submitForm() { submit(); }

signals:
    void formChanged();
    void busyChanged();
    void messageChanged();

private:
    void edit(QString &member, const QString &value);
    void setBusy(bool busy);
    void setMessage(const QString &message);

    BridgeClient &m_bridge;
    Refresh m_refresh;
    SourceForm m_form;
    bool m_busy = false;
    QString m_message;
};

} // namespace kelvo
