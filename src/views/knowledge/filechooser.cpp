#include "filechooser.h"

#include <QFileDialog>

namespace kelvo {

FileChooser::FileChooser(QObject *parent)
    : QObject(parent)
{
}

FileChooser::~FileChooser()
{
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
    delete m_dialog;
    m_dialog = new QFileDialog(nullptr, m_title);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setFileMode(QFileDialog::ExistingFiles);
    m_dialog->setNameFilters(m_nameFilters);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    // Read on acceptance: the toolkit's own dialog reports its choice as paths only.
    connect(m_dialog, &QFileDialog::accepted, this, [this] { emit chosen(m_dialog->selectedUrls()); });
    connect(m_dialog, &QFileDialog::finished, this, &FileChooser::showingChanged);
    m_dialog->open();
    emit showingChanged();
}

} // namespace kelvo
