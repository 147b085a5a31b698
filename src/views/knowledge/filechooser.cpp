/*
 * Opens a file dialog without blocking and reports the picked files through a signal. One dialog
 * is held at a time, by a guarded pointer that turns null when the dialog deletes itself on
 * closing. The folder of the last accepted choice is kept here, so it outlives each dialog.
 */
#include "filechooser.h"

#include <QFileDialog>
#include <QPalette>
#include <QStandardPaths>

namespace kelvo {

namespace {

// The toolkit dialog in the theme's dark colours rather than the light default.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x16, 0x1a, 0x22);
    const QColor base(0x0e, 0x11, 0x16);
    const QColor text(0xed, 0xef, 0xf2);
    const QColor muted(0x8b, 0x93, 0xa3);
    const QColor accent(0x2e, 0x8a, 0x62);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, text);
    // setColor() without a group writes to all groups, so the muted disabled colours must come
    // after the plain ones, which would otherwise overwrite them.
    p.setColor(QPalette::Disabled, QPalette::Text, muted);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, muted);
    p.setColor(QPalette::Disabled, QPalette::WindowText, muted);
    return p;
}

} // namespace

FileChooser::FileChooser(QObject *parent)
    : QObject(parent)
{
}

FileChooser::~FileChooser()
{
    // The dialog has no parent to delete it, so this object does.
    delete m_dialog;
}

bool FileChooser::showing() const
{
    return m_dialog && m_dialog->isVisible();
}

void FileChooser::open()
{
    if (showing()) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    // A closed dialog can still be waiting for its deferred deletion, so it is removed before the
    // pointer is reused; deleting null does nothing.
    delete m_dialog;
    m_dialog = new QFileDialog(nullptr, m_title);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setFileMode(QFileDialog::ExistingFiles);
    m_dialog->setNameFilters(m_nameFilters);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setPalette(darkPalette());
    m_dialog->setDirectory(m_directory.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation)
                                                 : m_directory);
    // Read on acceptance: the toolkit's own dialog reports its choice as paths only.
    connect(m_dialog, &QFileDialog::accepted, this, [this] {
        m_directory = m_dialog->directory().absolutePath(); // the next choice starts here
        emit chosen(m_dialog->selectedUrls());
    });
    // Comes after accepting and cancelling alike, so showing is read again in both cases.
    connect(m_dialog, &QFileDialog::finished, this, &FileChooser::showingChanged);
    m_dialog->open();
    emit showingChanged();
}

} // namespace kelvo
