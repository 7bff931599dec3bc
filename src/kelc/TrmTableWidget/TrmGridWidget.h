#ifndef TRMGRIDWIDGET_H
#define TRMGRIDWIDGET_H

#include "MoxModel.h"
#include "MoxModelPtr.h"
#include "MoxValueModels.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QSplitter;
class TipLabel;
class TrmGridView;
class TrmGridViewModel;

// The monitoring page "Мониторинг": a status filter beside the tiles of the
// terminals that have a watchdog unit. A double click on a tile opens the
// terminal's card. The splitter, the tile size and the filter are kept in
// the user's settings.
class TrmGridWidget : public QWidget, public MoxHandler
{
    Q_OBJECT
public:
    explicit TrmGridWidget(QWidget* parent = nullptr);
    ~TrmGridWidget() override;

    // Null once gone.
    TrmGridView* view() const;
    TrmGridViewModel* model() const;
    QComboBox* statusCombo() const { return m_blockedCombo; }
    QSplitter* splitter() const { return m_splitter; }
    // What the page says over its tiles of the terminal table's load:
    // empty when it says nothing.
    QString loadTipText() const;

    // The filter at its least beside one whole tile: the room a dock
    // gives the page where nothing of the user's says otherwise.
    QSize sizeHint() const override;
    // True while the page places its panes by its own size: at a first
    // start, until the user moves the splitter.
    bool arrangesPanes() const { return m_arrangesPanes; }

public slots:
    void filterEditTextChanged(const QString& text);
    void viewDoubleClicked(const QModelIndex& index);

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString settingsKey(const QString& child) const;
    void restoreSettings();
    // The filter beside the tiles where one whole tile fits beside it,
    // else above them.
    void arrangePanes();

    QSplitter* m_splitter = nullptr;
    QComboBox* m_blockedCombo = nullptr;
    QPointer<TrmGridView> m_view;
    QPointer<TrmGridViewModel> m_model;
    QPointer<TipLabel> m_tipLabel;
    MoxTModelPtr<MoxIntModel> m_trmIdChanged;
    bool m_arrangesPanes = false;
};

// Puts the page into the main window's "Мониторинг" dock.
void registerTrmGridWindows();

#endif // TRMGRIDWIDGET_H
