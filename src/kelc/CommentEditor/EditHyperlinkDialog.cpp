/*
 * Runs the modal form that edits one comment hyperlink and turns the result into an anchor.
 * editLink() fills the fields, runs the dialog, then packs the fields into a TrasportFileInfo for
 * buildAnchor(). Ok goes through slot_pressOk(), which keeps the dialog open on bad input, while
 * Ignore accepts without those checks and leaves m_ignore set. buildAnchor() reads that flag after
 * the dialog has closed, so its result depends on the last button pressed as well as on its
 * argument.
 */
#include "EditHyperlinkDialog.h"

#include "CurrentUser.h"
#include "RussianDates.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

EditHyperlinkDialog::EditHyperlinkDialog(int projectId, const QList<LinkKind>& allowed, QWidget* parent)
    : QDialog(parent)
    , m_projectId(projectId)
    , m_allowed(allowed)
{
    setObjectName(QStringLiteral("EditHyperlinkDialog"));
    resize(447, 258);
    setModal(true);

    m_labelError = new QLabel(this);
    m_labelError->setObjectName(QStringLiteral("labelError"));
    m_editName = new QLineEdit(this);
    m_editName->setObjectName(QStringLiteral("editName"));
    m_editLink = new QLineEdit(this);
    m_editLink->setObjectName(QStringLiteral("editLink"));
    m_buttonView = new QPushButton(this);
    m_buttonView->setObjectName(QStringLiteral("buttonView"));
    auto* labelName = new QLabel(tr("Название:"), this);
    labelName->setObjectName(QStringLiteral("labelName"));
    auto* labelLink = new QLabel(tr("Ссылка:"), this);
    labelLink->setObjectName(QStringLiteral("labelLink"));

    auto* radioFrame = new QFrame(this);
    radioFrame->setObjectName(QStringLiteral("frame_radio_buttons"));
    radioFrame->setFrameShape(QFrame::StyledPanel);
    radioFrame->setFrameShadow(QFrame::Raised);
    m_radioPrivate = new QRadioButton(tr("Личный"), radioFrame);
    m_radioPrivate->setObjectName(QStringLiteral("radioPrivate"));
    m_radioProject = new QRadioButton(tr("Проектный"), radioFrame);
    m_radioProject->setObjectName(QStringLiteral("radioProject"));
    auto* radioLayout = new QHBoxLayout(radioFrame);
    radioLayout->addStretch();
    radioLayout->addWidget(m_radioPrivate);
    radioLayout->addWidget(m_radioProject);
    radioLayout->addStretch();

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line_2"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    // Qt gives Ignore the accept role, like Ok, so the box's accepted signal fires for either
    // button and can't tell them apart. That is why both are wired one by one further down.
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Ignore,
                                       Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* errorRow = new QHBoxLayout;
    errorRow->addStretch();
    errorRow->addWidget(m_labelError);
    errorRow->addStretch();
    layout->addLayout(errorRow);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(labelName);
    nameRow->addStretch();
    nameRow->addWidget(m_editName);
    layout->addLayout(nameRow);
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(labelLink);
    linkRow->addStretch();
    linkRow->addWidget(m_editLink);
    linkRow->addWidget(m_buttonView);
    layout->addLayout(linkRow);
    layout->addSpacing(2);
    layout->addWidget(radioFrame);
    layout->addWidget(line);
    layout->addWidget(m_buttonBox);

    setWindowTitle(tr("Редактирование гиперссылки"));
    setMinimumSize(250, 150);
    // The cap is narrower than the 447 asked for in resize() above, so Qt cuts the width to 400;
    // the height of 258 fits.
    setMaximumSize(400, 300);
    m_radioPrivate->setChecked(true);
    m_labelError->setStyleSheet(QStringLiteral("QLabel {color : red;}"));
    m_labelError->clear();
    m_labelError->hide();

    // Ok checks the fields first; only a valid link accepts the dialog.
    QPushButton* ok = okButton();
    // This also drops the button box's own connection to Ok, so a click no longer reaches accepted
    // and slot_pressOk() alone decides whether to close.
    ok->disconnect();
    // Ignore still makes the box emit accepted; without this line that would accept the dialog a
    // second time, beside the direct connection below.
    disconnect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ok, &QPushButton::clicked, this, &EditHyperlinkDialog::slot_pressOk);
    // Slots run in the order they were connected, so m_ignore is set before accept() closes the
    // dialog.
    connect(ignoreButton(), &QPushButton::clicked, this, &EditHyperlinkDialog::slot_pressIngore);
    connect(ignoreButton(), &QPushButton::clicked, this, &QDialog::accept);
    m_buttonView->setText(tr("Обзор"));
    connect(m_buttonView, &QPushButton::clicked, this, &EditHyperlinkDialog::slot_pressView);
    connect(m_editName, &QLineEdit::textChanged, this, &EditHyperlinkDialog::slot_textChange);
    // Both fields start empty and textChanged fires only on a change, so the buttons need their
    // disabled state set here.
    ok->setEnabled(false);
    ignoreButton()->setEnabled(false);
}

EditHyperlinkDialog::~EditHyperlinkDialog() = default;

QPushButton* EditHyperlinkDialog::okButton() const
{
    return m_buttonBox->button(QDialogButtonBox::Ok);
}

QPushButton* EditHyperlinkDialog::ignoreButton() const
{
    return m_buttonBox->button(QDialogButtonBox::Ignore);
}

// Runs for typing and for setText() alike, so names filled in by editLink() or slot_pressView()
// switch the buttons too. Spaces count as characters: "a" leaves both buttons off, "ab" turns them
// on.
void EditHyperlinkDialog::slot_textChange()
{
    const bool enough = m_editName->text().size() >= 2;
    okButton()->setEnabled(enough);
    ignoreButton()->setEnabled(enough);
}

void EditHyperlinkDialog::slot_pressOk()
{
    // Ok is enabled by the length of the name alone, so an empty link can still get this far.
    if (m_editName->text().isEmpty() || m_editLink->text().isEmpty()) {
        m_labelError->setText(tr("Все поля должны быть заполнены"));
        m_labelError->show();
        return;
    }
    // The target may have been typed or replaced since editLink() checked the original one, so its
    // kind is tested again.
    if (m_allowed.contains(classifyLink(m_editLink->text()))) {
        accept();
        return;
    }
    m_labelError->setText(tr("Это не файл и не веб-ссылка"));
    m_labelError->show();
}

void EditHyperlinkDialog::slot_pressIngore()
{
    // Only notes the choice; closing is left to the accept() connected after this slot.
    m_ignore = true;
}

void EditHyperlinkDialog::slot_pressView()
{
    QFileDialog dialog(this);
    // AnyFile lets the user enter a name that does not exist yet, so a returned path is no proof
    // of a file.
    dialog.setFileMode(QFileDialog::AnyFile);
    useRussianDates(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    m_editLink->setText(path);
    // Replaces a title already typed. A file "a.txt" gives the one-letter title "a", which
    // disables Ok and Ignore until the user lengthens it.
    m_editName->setText(defaultName(path));
}

QString EditHyperlinkDialog::defaultName(const QString& link)
{
    const LinkKind kind = classifyLink(link);
    if (isWebLinkKind(kind)) {
        const QUrl url(link, QUrl::TolerantMode);
        // A web target ending in "?id=5" is titled "id=5"; one without a query gets its host name.
        return url.hasQuery() ? url.query() : url.host();
    }
    if (kind == LinkKinds::LocalFile)
        return QFileInfo(link).baseName();
    return QString();
}

QString EditHyperlinkDialog::editLink(const QString& link, const QString& name)
{
    // An empty link means a new hyperlink and skips the check, opening a blank form.
    if (!link.isEmpty() && !m_allowed.contains(classifyLink(link)))
        return QString();
    m_editLink->setText(link);
    // A title passed in wins; the default is worked out only for an existing link without one.
    m_editName->setText(!link.isEmpty() && name.isEmpty() ? defaultName(link) : name);
    // The dialog object can be used again, so an Ignore from an earlier run must not carry over.
    m_ignore = false;
    if (exec() != QDialog::Accepted)
        return QString();
    TrasportFileInfo info;
    info.openMode = TrasportFileInfo::OpenNone;
    info.sourcePath = m_editLink->text();
    // Project 0 marks a personal link; the owner is added later, from currentUserId() in
    // buildAnchor().
    info.projectId = m_radioProject->isChecked() ? m_projectId : 0;
    info.title = m_editName->text();
    return buildAnchor(info);
}

QString EditHyperlinkDialog::buildAnchor(const TrasportFileInfo& info) const
{
    // Ignore bypasses slot_pressOk(), so this test is what stops a target of no known kind from
    // becoming an anchor on that path.
    if (classifyLink(info.sourcePath) == LinkKinds::None)
        return QString();
    // The ignored form is built from the target alone; the title and project are not used.
    if (m_ignore)
        return ignoredLinkAnchor(info.sourcePath);
    const QString href = buildLinkHref(info, currentUserId());
    return href.isEmpty() ? QString() : hyperlinkAnchor(href, info.title);
}
