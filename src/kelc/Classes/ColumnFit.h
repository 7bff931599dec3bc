#ifndef COLUMNFIT_H
#define COLUMNFIT_H

#include <QObject>
#include <QSet>
#include <QTimer>

class QAbstractItemView;
class QHeaderView;

// Gives the columns of a view their first widths from what they show: each
// column as wide as its title and its rows, as far as the view has room,
// measured again as rows arrive. A column the user (or restored settings)
// has sized is left alone from then on. Owned by the view.
class ColumnFit : public QObject
{
    Q_OBJECT
public:
    // Fits the given columns (all when empty) of the view's horizontal
    // header: its QTableView or QTreeView header.
    static ColumnFit* attach(QAbstractItemView* view, QHeaderView* header, const QList<int>& columns = {});

    // Measures now instead of on the next pass of the event loop.
    void fitNow();

    // Whether the widths on show are the view's own: measured with rows in
    // it, or set by the user. Before that they fit the titles alone, and
    // kept, the next opening would show them for good instead of fitting
    // the rows.
    bool widthsSettled() const { return m_rowsMeasured || !m_userSized.isEmpty(); }

signals:
    // After a measure that left columns narrower than what they show: the
    // pixels the view lacks to show them all whole. A window that may
    // still grow (at its first opening) takes them from its screen.
    void roomWanted(int missing);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ColumnFit(QAbstractItemView* view, QHeaderView* header, const QList<int>& columns);
    void schedule();
    void sectionResized(int logical);
    bool wanted(int logical) const;
    int neededLength() const;

    QAbstractItemView* m_view;
    QObject* m_viewport = nullptr;
    QHeaderView* m_header;
    QList<int> m_columns;
    QSet<int> m_userSized;
    static constexpr int ValuesDelay = 500;
    QTimer m_timer;
    bool m_fitting = false;
    bool m_roomShort = false;
    bool m_rowsMeasured = false;
};

#endif // COLUMNFIT_H
