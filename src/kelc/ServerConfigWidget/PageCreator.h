#ifndef PAGECREATOR_H
#define PAGECREATOR_H

#include <QString>
#include <QWidget>

// Builds the page of one section of the system parameters window, a new one
// at every call.
class AbstractPageCreator
{
public:
    explicit AbstractPageCreator(const QString& title) : m_title(title) {}
    virtual ~AbstractPageCreator() = default;

    AbstractPageCreator(const AbstractPageCreator&) = delete;
    AbstractPageCreator& operator=(const AbstractPageCreator&) = delete;

    virtual QWidget* create(QWidget* parent) = 0;

    const QString& title() const { return m_title; }
    // The page built last; not owned (the page area owns it) and possibly
    // deleted since.
    QWidget* lastPage() const { return m_lastPage; }

protected:
    QWidget* m_lastPage = nullptr;

private:
    QString m_title;
};

// The page T(parent, {}): window flags none for the pages of all
// organisations, organisation 0 (all of them) for pages filtered by one.
template<class T>
class PageCreator : public AbstractPageCreator
{
public:
    using AbstractPageCreator::AbstractPageCreator;

    QWidget* create(QWidget* parent) override
    {
        m_lastPage = new T(parent, {});
        return m_lastPage;
    }
};

#endif // PAGECREATOR_H
