/*
 * Shows the properties of one linked file in a dialog that changes nothing. The constructor builds
 * the rows, keeps the value labels in Form and fills them once from the given TrasportFileInfo, so
 * later changes to that info do not appear. sizeText() and timeText() are static and hold no
 * state, so they can format values without a dialog.
 */
#include "FileInfoWidget.h"

#include "RussianDates.h"
#include "ShownText.h"
#include "ShownTextViews.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// Pointers to the widgets that get values after the layout is built. The dialog owns the widgets
// as their Qt parent; this struct only refers to them.
struct FileInfoWidget::Form
{
    QLabel* labelValueName = nullptr;
    QLabel* labelValueLocalName = nullptr;
    QLabel* labelValueSize = nullptr;
    QLabel* labelValueCreateTime = nullptr;
    QLabel* labelValueUpdateTime = nullptr;
    QLabel* labelValueMd5 = nullptr;
    QCheckBox* checkReadOnly = nullptr;
    QPushButton* buttonOk = nullptr;
};

namespace {

QFrame* sunkenLine(QWidget* parent, const QString& name)
{
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text = QString())
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

FileInfoWidget::FileInfoWidget(const TrasportFileInfo& info, QWidget* parent)
    : QDialog(parent)
    , m_form(new Form)
{
    setObjectName(QStringLiteral("FileInfoWidget"));
    resize(461, 232);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sunkenLine(this, QStringLiteral("line_2")));

    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // Adds a caption and value pair and returns the value label, still empty, to be filled at the
    // end of the constructor. It captures locals by reference, so it must not outlive the
    // constructor.
    auto addRow = [&](const QString& keyName, const QString& keyText, const QString& valueName) {
        QLabel* value = label(this, valueName);
        // Names and hashes come from the server: never rich text.
        value->setTextFormat(Qt::PlainText);
        ShownText::wrapLabel(value);
        // Lets the user select and copy a path or hash with the mouse.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(label(this, keyName, keyText), value);
        return value;
    };
    m_form->labelValueName = addRow(QStringLiteral("labelKeyName"), tr("Удаленный путь:"), QStringLiteral("labelValueName"));
    m_form->labelValueLocalName = addRow(QStringLiteral("labelKeyLocalName"), tr("Локальный путь:"),
                                         QStringLiteral("labelValueLocalName"));
    m_form->labelValueSize = addRow(QStringLiteral("labelKeySize"), tr("Размер:"), QStringLiteral("labelValueSize"));
    m_form->labelValueCreateTime = addRow(QStringLiteral("labelKeyCreateTime"), tr("Создан:"),
                                          QStringLiteral("labelValueCreateTime"));
    m_form->labelValueUpdateTime = addRow(QStringLiteral("labelKeyUpdateTime"), tr("Изменен:"),
                                          QStringLiteral("labelValueUpdateTime"));
    m_form->labelValueMd5 = addRow(QStringLiteral("labelKeyMd5"), tr("MD5:"), QStringLiteral("labelValueMd5"));
    layout->addLayout(form);
    layout->addWidget(sunkenLine(this, QStringLiteral("line")));

    auto* attrRow = new QHBoxLayout;
    attrRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    attrRow->addWidget(label(this, QStringLiteral("labelAttr"), tr("Атрибуты:")));
    attrRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(attrRow);

    auto* readOnlyRow = new QHBoxLayout;
    readOnlyRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    m_form->checkReadOnly = new QCheckBox(tr("Только чтение"), this);
    m_form->checkReadOnly->setObjectName(QStringLiteral("checkReadOnly"));
    readOnlyRow->addWidget(m_form->checkReadOnly);
    readOnlyRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(readOnlyRow);
    // This spacer takes the spare height, keeping the rows together at the top and the button at
    // the bottom.
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setObjectName(QStringLiteral("horizontalLayout"));
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_form->buttonOk = new QPushButton(tr("Ok"), this);
    m_form->buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonRow->addWidget(m_form->buttonOk);
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(buttonRow);
    connect(m_form->buttonOk, &QPushButton::clicked, this, &QDialog::accept);

    // Overrides the height of 232 from resize() above; only the width can still be changed by the
    // user.
    setFixedHeight(220);
    setWindowTitle(tr("Гиперсссылка '%1'").arg(ShownText::inTitle(info.title)));

    QString remote = info.sourcePath;
    // Server paths are shown in Windows style, so "docs/a.txt" reads "docs\a.txt"; a web address
    // keeps its slashes.
    if (!remote.startsWith(QLatin1String("http")))
        remote.replace(QLatin1Char('/'), QLatin1Char('\\'));
    m_form->labelValueName->setText(ShownText::wrappable(remote));
    // An empty cache path means there is no local copy yet. The path is copied first because
    // replace() works in place and info is const.
    m_form->labelValueLocalName->setText(info.cachePath.isEmpty()
                                             ? tr("<ещё не загружен>")
                                             : QString(info.cachePath).replace(QLatin1Char('/'), QLatin1Char('\\')));
    m_form->labelValueSize->setText(sizeText(info.size));
    m_form->labelValueCreateTime->setText(timeText(info.created));
    m_form->labelValueUpdateTime->setText(timeText(info.modified));
    m_form->labelValueMd5->setText(ShownText::wrappable(info.md5, ShownText::MaxFieldLength));
    m_form->checkReadOnly->setChecked(info.openMode == TrasportFileInfo::OpenReadOnly);
    // The box only displays the open mode, so it is disabled against clicks.
    m_form->checkReadOnly->setEnabled(false);
}

FileInfoWidget::~FileInfoWidget()
{
    // Frees the struct alone; the widgets it points to go with the dialog as its children. The
    // destructor has to be in this file, where Form is a complete type.
    delete m_form;
}

// Units are decimal, not powers of 1024. Kilobytes start at 1000, but megabytes and gigabytes
// start at half a unit: 499000 gives "499.00 КБ" and 500000 gives "0.50 МБ".
QString FileInfoWidget::sizeText(qint32 size)
{
    // The size is read as unsigned, so values past the signed range still come out right:
    // -1294967296 stands for 3000000000 and shows as "3.00 ГБ".
    const float x = float(quint32(size));
    const QString format = QStringLiteral("%1 %2Б");
    // Below 1000 the float holds the count exactly, so it is printed whole and with no unit
    // prefix.
    if (x < 1000.0f)
        return format.arg(QString::number(qint64(x))).arg(QString());
    if (x < 500000.0f)
        return format.arg(QString::number(x / 1000.0f, 'f', 2)).arg(QStringLiteral("К"));
    if (x < 500000000.0f)
        return format.arg(QString::number(x / 1000000.0f, 'f', 2)).arg(QStringLiteral("М"));
    return format.arg(QString::number(x / 1000000000.0f, 'f', 2)).arg(QStringLiteral("Г"));
}

QString FileInfoWidget::timeText(qint32 secs)
{
    // The seconds count from 1970 in UTC and are converted to the computer's time zone. Zero gets
    // no special text and shows as the start of 1970, shifted by that zone.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toLocalTime();
    return russianDateText(time, QStringLiteral("dd MMMM yyyyг. hh:mm:ss"));
}
