#ifndef ELIDEDLABEL_H
#define ELIDEDLABEL_H

#include <QLabel>

// A one-line plain-text label that never grows past the room its layout
// gives it: a text too long for that room ends in "…" instead of spilling
// into the neighbouring column. Its minimum width is zero, so a row of
// such labels shares the row instead of pushing its neighbours aside.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text as painted in the present width.
    QString shownText() const;
    // Line breaks and tabs of a server text would otherwise be painted as
    // boxes on one line.
    static QString oneLine(const QString& text);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

#endif // ELIDEDLABEL_H
