#ifndef ISSUELISTDELEGATE_H
#define ISSUELISTDELEGATE_H

#include <QItemDelegate>
#include <QWidget>

#include <memory>

class QGroupBox;
class ElidedLabel;
class IssueTableRow;

// The card of one issue, three lines: created, state and updated time;
// number and subject; creator, executor and deadline. Never shown: the
// delegate fills it for each issue and renders it into the view.
class MyListItemWidget : public QWidget
{
    Q_OBJECT

public:
    MyListItemWidget();

    // Fills every label from the issue; a state or user missing from its
    // dictionary leaves its label empty. The issue is not changed.
    void setIssue(const IssueTableRow& issue, int currentUserId);
    void setSelected(bool selected);

    static QColor stateTextColor(int state);

    QGroupBox* frameBox = nullptr;
    ElidedLabel* createdLabel = nullptr;
    ElidedLabel* updatedLabel = nullptr;
    ElidedLabel* deadlineLabel = nullptr;
    ElidedLabel* stateLabel = nullptr;
    ElidedLabel* creatorLabel = nullptr;
    ElidedLabel* executorLabel = nullptr;
    ElidedLabel* titleLabel = nullptr;

private:
    int m_selected = -1;
};

// Paints the issue list as cards: one hidden card widget is filled and
// rendered for every row, so no widget is made per row.
class IssueListDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    static constexpr int CardWidth = 400;
    static constexpr int CardHeight = 70;

    explicit IssueListDelegate(QObject* parent = nullptr);
    ~IssueListDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    MyListItemWidget* card() const { return m_card.get(); }

private:
    std::unique_ptr<MyListItemWidget> m_card;
};

#endif // ISSUELISTDELEGATE_H
