#ifndef TIPLABEL_H
#define TIPLABEL_H

#include <QLabel>
#include <QPointer>
#include <QRect>

class ListLoad;

// A label drawn like a tooltip that sits in the bottom-left corner of its
// parent view and tells the load state of that view. A plain child widget,
// not a tooltip window: it moves and hides with its view. On a scrolled view
// (a table, a tree, a list) it sits in the corner of the viewport, clear of
// the header and the scroll bars, and follows the viewport as the bars come
// and go; so a view's tip never covers a neighbour nor hides under a bar.
//
// A view may show what several loads bring (a picker's list and the ids it
// ticks), each with its own label on the view: the view still says one
// state, the worst of those its labels would say (a refusal or any other
// text, then "Не отвечает", then "Загрузка ..."); the others wait hidden
// and show as soon as the worse one hides.
class TipLabel : public QLabel
{
public:
    // Plain int values: anything beyond the three known states is shown as a number.
    enum State : int {
        Loading = 0,
        NoAnswer = 1,
        Loaded = 2,
        // The server refused the load with a result code.
        Refused = 3
    };

    explicit TipLabel(QWidget* parent);
    ~TipLabel() override;

    void setState(State state);
    void showText(const QString& text);
    void placeTip();
    // Where the tip may sit, in its parent's coordinates: the viewport of a
    // scrolled view, else the whole parent.
    QRect room() const;

    static QString stateText(State state);
    // What a refusal with the server's result code says.
    static QString refusalText(int error);

    // How every list says its load state: the label is made on the parent
    // when needed, says "Загрузка ...", "Не отвечает" or the refusal with
    // its code, and hides once loaded. Other values change nothing.
    static void showLoadState(QWidget* parent, QPointer<TipLabel>& label, int state, int error = 0);
    // Says the load's state over the parent as it changes, from the state
    // it is in now, for as long as context lives.
    static void followLoad(const ListLoad* load, QObject* context, QWidget* parent, QPointer<TipLabel>& label);
    // What such a label says of its load now; empty when there is none or
    // its owner has hidden it. A label that waits behind a worse one on the
    // same view still says its own.
    static QString shownText(const TipLabel* label);

    // Shown or hidden as its load says; shown only while no other label on
    // the same view says a worse state.
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // How bad the state said is: the higher, the worse.
    enum Severity : int { SaysLoading, SaysNoAnswer, SaysOther };

    void present(const QString& text, Severity severity);
    // Shows the worst wanted label on the parent, hides the rest.
    void sayOneState();

    bool m_wanted = false;
    Severity m_severity = SaysOther;
};

#endif // TIPLABEL_H
