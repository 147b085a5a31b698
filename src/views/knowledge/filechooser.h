#pragma once

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <qqmlintegration.h>

namespace kelvo {

/// Asks the user for one or more existing files. The platform's own dialog where there
/// is one, otherwise the toolkit's, which (unlike the Qt Quick dialog of this Qt
/// version) lets Ctrl and Shift add files to the choice.
class FileChooser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title MEMBER m_title NOTIFY settingsChanged)
    Q_PROPERTY(QStringList nameFilters MEMBER m_nameFilters NOTIFY settingsChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)

public:
    explicit FileChooser(QObject *parent = nullptr);
    ~FileChooser() override;

    [[nodiscard]] bool showing() const;
    /// Shows the dialog; `chosen` follows when the user accepts.
    Q_INVOKABLE void open();
    /// The dialog while it shows, for tests.
    [[nodiscard]] QFileDialog *dialog() const { return m_dialog; }

signals:
    void settingsChanged();
    void showingChanged();
    void chosen(const QList<QUrl> &urls);

private:
    QString m_title;
    QStringList m_nameFilters;
    QString m_directory; ///< where the last accepted choice was made
    QPointer<QFileDialog> m_dialog;
};

} // namespace kelvo
