/*
 * Asks what to do with a linked file and writes the answer into the dialog's own copy of the
 * record. The constructor offers the choices that ownership allows and checks a default; exec()
 * runs the dialog and, once accepted, calls fileInfo() to turn the checked button into an open
 * mode. A cancelled run leaves the mode as it came.
 */
#include "OpenFileDialog.h"

#include "CurrentUser.h"
#include "RussianDates.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Shared by all dialogs and empty until setFolderChooser() is called; while it is empty,
// slot_showView() uses chooseExistingFolder().
OpenFileDialog::FolderChooser& folderChooser()
{
    static OpenFileDialog::FolderChooser chooser;
    return chooser;
}

QString documentsFolder()
{
    // The list is sorted by priority, so the first entry is the preferred folder.
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    return locations.isEmpty() ? QString() : locations.first();
}

} // namespace

void OpenFileDialog::setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

OpenFileDialog::OpenFileDialog(QWidget* parent, const TrasportFileInfo& info)
    : QDialog(parent)
    , m_info(info)
{
    // The copy is the dialog's own: no open file, no chunk of a transfer.
    m_info.file = nullptr;
    m_info.chunk.clear();
    m_info.badChunks = 0;

    setObjectName(QStringLiteral("OpenFileDialog"));
    resize(521, 224);
    setModal(true);
    setWindowTitle(tr("Открыть файл"));
    setMinimumSize(150, 150);
    setMaximumSize(300, 180);

    auto* layout = new QVBoxLayout(this);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_radioOpenEdit = new QRadioButton(tr("Открыть для редактирования"), this);
    m_radioOpenEdit->setObjectName(QStringLiteral("radioOpenEdit"));
    m_radioOpenOnly = new QRadioButton(tr("Открыть для чтения"), this);
    m_radioOpenOnly->setObjectName(QStringLiteral("radioOpenOnly"));
    m_radioSave = new QRadioButton(tr("Сохранить в папку"), this);
    m_radioSave->setObjectName(QStringLiteral("radioSave"));
    layout->addWidget(m_radioOpenEdit);
    layout->addWidget(m_radioOpenOnly);
    layout->addWidget(m_radioSave);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_frameSaveView = new QFrame(this);
    m_frameSaveView->setObjectName(QStringLiteral("frameSaveView"));
    m_frameSaveView->setFrameShape(QFrame::StyledPanel);
    m_frameSaveView->setFrameShadow(QFrame::Raised);
    auto* frameLayout = new QVBoxLayout(m_frameSaveView);
    auto* line = new QFrame(m_frameSaveView);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    frameLayout->addWidget(line);
    auto* folderRow = new QHBoxLayout;
    m_editFolder = new QLineEdit(documentsFolder(), m_frameSaveView);
    m_editFolder->setObjectName(QStringLiteral("editFolder"));
    m_buttonView = new QPushButton(tr("Обзор"), m_frameSaveView);
    m_buttonView->setObjectName(QStringLiteral("buttonView"));
    folderRow->addWidget(m_editFolder);
    folderRow->addWidget(m_buttonView);
    frameLayout->addLayout(folderRow);
    layout->addWidget(m_frameSaveView);
    m_frameSaveView->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The signal carries the new state, so the folder row appears when saving is checked and hides
    // when another choice replaces it.
    connect(m_radioSave, &QRadioButton::toggled, m_frameSaveView, &QWidget::setVisible);
    connect(m_buttonView, &QPushButton::clicked, this, &OpenFileDialog::slot_showView);

    // Another user's own file can only be read.
    if (m_info.projectId != 0 || m_info.ownerId == currentUserId()) {
        m_radioOpenEdit->show();
        m_radioOpenEdit->setChecked(true);
    } else {
        // With projectId 0, ownerId 7 and current user 9 the record ends up here: reading is
        // preselected, saving stays on offer, and the hidden edit button is left unchecked so that
        // fileInfo() does not return OpenEdit.
        m_radioOpenEdit->hide();
        m_radioOpenOnly->setChecked(true);
    }
}

int OpenFileDialog::exec()
{
    if (QDialog::exec() != QDialog::Accepted)
        return 0;
    // Called for its effect on m_info; the returned reference is not needed here.
    fileInfo();
    return 1;
}

// Reads the buttons afresh on each call, so the result follows the current choice. The reference
// points into the dialog and must not outlive it. cachePath is replaced only when saving; the
// other modes keep the value the record came with.
const TrasportFileInfo& OpenFileDialog::fileInfo()
{
    if (m_radioOpenEdit->isChecked()) {
        m_info.openMode = TrasportFileInfo::OpenEdit;
    } else if (m_radioSave->isChecked()) {
        m_info.openMode = TrasportFileInfo::OpenSaveTo;
        m_info.cachePath = m_editFolder->text();
    } else {
        m_info.openMode = TrasportFileInfo::OpenReadOnly;
    }
    return m_info;
}

void OpenFileDialog::slot_showView()
{
    const QString start = documentsFolder();
    // Set before the chooser runs, so after a cancelled choice the field holds the documents
    // folder and not the text typed earlier.
    m_editFolder->setText(start);
    QString folder;
    if (folderChooser())
        folder = folderChooser()(this, start);
    else
        folder = chooseExistingFolder(this, start);
    if (!folder.isEmpty())
        m_editFolder->setText(folder);
}
