/*
 * Edits one 64-bit terminal state word through a two-column table in which a decimal line edit, a
 * set of combo boxes and a check box show the same held value. A change in an editor reaches one
 * slot, which works out the new word from the sender, zeroes the fields that have no matching item
 * and writes the result back with the editors' signals blocked. A mask set from outside takes the
 * same path without the sender step. The combo boxes are recorded beside their fields while the
 * table is built, and that record drives both the zeroing and the display.
 */
#include "TrmStateMaskWidget.h"

#include "MoxWidgetCreator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>

namespace {

using Items = QVector<QPair<int, QString>>;

// Item texts are the protocol's names and stay untranslated.
const Items& levelItems()
{
    static const Items items{{0, QStringLiteral("UNSET")}, {1, QStringLiteral("OK")},
                             {2, QStringLiteral("WARNING")}, {3, QStringLiteral("FATAL")}};
    return items;
}

const Items& alarmItems()
{
    static const Items items{{0, QStringLiteral("UNSET")}, {1, QStringLiteral("OK")},
                             {2, QStringLiteral("ALARM")}, {3, QStringLiteral("FATAL")}};
    return items;
}

// The numbers jump from 1 to 8, so a cassette field that holds 2 to 7 finds no item and
// canonical() turns it into 0, shown as UNSET.
const Items& cassetteItems()
{
    static const Items items{{0, QStringLiteral("UNSET")}, {1, QStringLiteral("NO")},
                             {8, QStringLiteral("1(A)")},  {9, QStringLiteral("2(B)")},
                             {10, QStringLiteral("3(C)")}, {11, QStringLiteral("4(D)")},
                             {12, QStringLiteral("5(E)")}, {13, QStringLiteral("6(F)")},
                             {14, QStringLiteral("7(G)")}, {15, QStringLiteral("8(H)")}};
    return items;
}

const Items& supplyItems()
{
    static const Items items{{0, QStringLiteral("UNSET")}, {1, QStringLiteral("OK")},
                             {2, QStringLiteral("LOW")}, {3, QStringLiteral("EMPTY")}};
    return items;
}

// Only plain decimal digits make a number; overflow, signs, blanks and
// anything else give 0.
quint64 parseRaw(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // toULongLong would accept a plus sign or surrounding blanks, so a text such as "+5" has to be
    // turned away before the conversion.
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    // Digits alone can still be too large: 18446744073709551615 is the highest value kept, while
    // 18446744073709551616 clears ok and gives 0.
    bool ok = false;
    const quint64 value = text.toULongLong(&ok, 10);
    return ok ? value : 0;
}

// Works on a copy of the word, so a caller must store the result for the change to last.
quint64 withField(quint64 value, TrmStateField field, int fieldValue)
{
    TrmState s(value);
    s.setField(field, fieldValue);
    return s.value();
}

} // namespace

TrmStateMaskWidget::TrmStateMaskWidget(QWidget* parent)
    : QGroupBox(parent)
    , m_table(new QTableWidget(0, 2, this))
{
    MoxWidgetCreator creator(this, 0, 1);
    creator.setContentsMargins(3, 3, 3, 3);
    creator.addWidget(m_table);

    // One translated string carries both headers, so a translation has to keep the semicolon or
    // the second column loses its caption.
    m_table->setHorizontalHeaderLabels(tr("Название;Значение").split(QLatin1Char(';')));
    m_table->setColumnWidth(0, 256);
    m_table->setColumnWidth(1, 128);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setMinimumSectionSize(18);
    m_table->verticalHeader()->setDefaultSectionSize(18);

    m_raw = new QLineEdit(m_table);
    addRow(tr("Raw"), m_raw);
    connect(m_raw, &QLineEdit::textChanged, this, &TrmStateMaskWidget::widgetChanged);

    addCombo(tr("WatchDog"), TrmState::WatchDog,
             {{0, QStringLiteral("UNSET")}, {1, QStringLiteral("ONLINE")}, {2, QStringLiteral("OFFLINE")}});
    // "АТМ" begins with Cyrillic letters.
    addCombo(tr("АТМ LINE"), TrmState::AtmLine,
             {{0, QStringLiteral("UNSET")}, {1, QStringLiteral("ONLINE")}, {2, QStringLiteral("OffLine")}});
    addCombo(tr("АТМ STATE"), TrmState::AtmState,
             {{0, QStringLiteral("UNSET")}, {1, QStringLiteral("INSERVICE")}, {2, QStringLiteral("OUTSERVICE")}});
    addCombo(tr("Power AC"), TrmState::PowerAc, alarmItems());
    addCombo(tr("Power DC"), TrmState::PowerDc, alarmItems());
    addCombo(tr("ServiceDoor"), TrmState::ServiceDoor, alarmItems());
    addCombo(tr("SafeDoor"), TrmState::SafeDoor, alarmItems());
    addCombo(tr("Antiskimmer"), TrmState::AntiSkimmer, alarmItems());
    addCombo(tr("Shocksensor"), TrmState::ShockSensor, alarmItems());
    addCombo(tr("CardReader"), TrmState::CardReader, levelItems());
    addCombo(tr("Pinpad"), TrmState::PinPad, levelItems());
    addCombo(tr("Dispenser"), TrmState::Dispenser, levelItems());

    m_order = new QCheckBox(m_table);
    addRow(tr("Dispenser Cassette Order"), m_order);
    connect(m_order, &QCheckBox::stateChanged, this, &TrmStateMaskWidget::widgetChanged);

    // The two loops add 2 * CassetteCount rows to the 20 others, which meets the header's RowCount
    // of 28 when CassetteCount is 4. A row added or removed in this constructor must be matched
    // there.
    for (int slot = 1; slot <= TrmState::CassetteCount; ++slot)
        addCombo(tr("Dispenser C%1 Num").arg(slot), TrmState::cassetteNumField(slot), cassetteItems());
    for (int slot = 1; slot <= TrmState::CassetteCount; ++slot)
        addCombo(tr("Dispenser C%1 Supply").arg(slot), TrmState::cassetteSupplyField(slot), supplyItems());
    addCombo(tr("Depositor"), TrmState::Depositor, levelItems());
    addCombo(tr("Checkprinter"), TrmState::CheckPrinter, levelItems());
    addCombo(tr("Checkprinter Paper"), TrmState::CheckPrinterPaper, supplyItems());
    addCombo(tr("JournalPrinter"), TrmState::JournalPrinter, levelItems());
    addCombo(tr("Lcd"), TrmState::Lcd, levelItems());
    addCombo(tr("OtherDev"), TrmState::OtherDev, levelItems());

    // The line edit is still empty at this point; this shows the initial value 0 in it and brings
    // every editor into step.
    updateWidgets();
}

TrmStateMaskWidget::~TrmStateMaskWidget() = default;

void TrmStateMaskWidget::addRow(const QString& caption, QWidget* editor)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    auto* item = new QTableWidgetItem(caption);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    m_table->setItem(row, 0, item);
    // The table takes ownership of the editor and places it in column 1, where comboBox() looks it
    // up again.
    m_table->setCellWidget(row, 1, editor);
    m_table->setRowHeight(row, 18);
}

void TrmStateMaskWidget::addCombo(const QString& caption, TrmStateField field, const Items& items)
{
    auto* combo = new QComboBox(m_table);
    for (const auto& item : items)
        combo->addItem(item.second, item.first);
    addRow(caption, combo);
    m_fields.append({field, combo});
    // Connected only after the items are in: the first addItem() moves the index from -1 to 0, and
    // the slot would then run while m_order is still null.
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TrmStateMaskWidget::widgetChanged);
}

QComboBox* TrmStateMaskWidget::comboBox(int row) const
{
    if (row < 0 || row >= m_table->rowCount())
        return nullptr;
    return qobject_cast<QComboBox*>(m_table->cellWidget(row, 1));
}

// Each combo box's own item list decides which values are allowed. For example, a level field has
// items 0 to 3 and passes unchanged, while a WatchDog field holding 3 is missing from its list and
// becomes 0. The cassette order is not in m_fields and is not checked.
quint64 TrmStateMaskWidget::canonical(quint64 value) const
{
    const TrmState state(value);
    for (const FieldRow& f : m_fields) {
        if (f.combo->findData(state.field(f.field)) < 0)
            value = withField(value, f.field, 0);
    }
    return value;
}

// The widgets are updated with their signals blocked, so widgetChanged() does not run for a mask
// set here.
void TrmStateMaskWidget::setMask(quint64 mask)
{
    m_value = canonical(mask);
    updateWidgets();
}

void TrmStateMaskWidget::widgetChanged()
{
    // sender() is set only while a signal is being delivered. A direct call gets null, matches no
    // editor and merely shows the held value again.
    QObject* source = sender();
    if (source == m_raw) {
        m_value = parseRaw(m_raw->text());
    } else if (source == m_order) {
        m_value = withField(m_value, TrmState::DispenserCassetteOrder, m_order->isChecked() ? 1 : 0);
    } else {
        for (const FieldRow& f : qAsConst(m_fields)) {
            if (f.combo != source)
                continue;
            // A combo box with nothing selected has no current data, and its field is then stored
            // as 0.
            const QVariant data = f.combo->currentData();
            m_value = withField(m_value, f.field, data.isValid() ? data.toInt() : 0);
            break;
        }
    }
    // Showing the value may itself change it (a field without an item
    // reads 0); the canonical value is reached in one step, so the widgets
    // are shown with their signals blocked instead of feeding back.
    m_value = canonical(m_value);
    updateWidgets();
}

void TrmStateMaskWidget::updateWidgets()
{
    const QString raw = QString::number(m_value);
    // setText() moves the cursor to the end, so text that already matches is left alone and typing
    // in the middle of a number is not disturbed. Text that differs is rewritten: "007" becomes
    // "7", and a cleared field becomes "0".
    if (m_raw->text() != raw) {
        const QSignalBlocker blocker(m_raw);
        m_raw->setText(raw);
    }
    const TrmState state(m_value);
    for (const FieldRow& f : qAsConst(m_fields)) {
        const QSignalBlocker blocker(f.combo);
        // Both callers that change m_value canonicalise it first, so findData() finds an item
        // here; -1 would leave the combo box blank.
        f.combo->setCurrentIndex(f.combo->findData(state.field(f.field)));
    }
    const QSignalBlocker blocker(m_order);
    m_order->setChecked(state.dispenserCassetteOrder() != 0);
}
