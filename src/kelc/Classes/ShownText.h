#ifndef SHOWNTEXT_H
#define SHOWNTEXT_H

#include <QString>
#include <QVariant>

// Texts from the server as views and labels show them. Painting a text
// lays all of it out, however little of it fits: a text of hundreds of
// thousands of characters would hold the window for seconds at every
// repaint. Cells and labels therefore get a bounded prefix, ended by "…"
// when cut; the whole text stays with its row for the windows that open it
// to be read or edited.
//
// A bounded text can still be one word: a pasted log line, a link, a blob.
// Where it is wrapped (labels, documents, message boxes) one such word is
// laid out as a single line whose width sets the least width of the widget,
// and finding its break costs time in its length at every layout. Wrapped
// texts therefore also get a break opportunity (an invisible zero-width
// space) within every run of MaxRun characters without one.
namespace ShownText {

// Far more than any cell or label line has room for.
constexpr int MaxLength = 1000;
// What a document view (an issue's comment, a request's log entry) lays
// out of one text: pages of reading, not a pasted file.
constexpr int MaxDocumentLength = 20000;
// A field among others on a card (a name, a title, an address): a few
// lines of it, so that the fields below stay in sight.
constexpr int MaxFieldLength = 250;
// The longest run without a break opportunity in a wrapped text: a word
// this long still fits a narrow pane.
constexpr int MaxRun = 24;
// A one-line text whose widget is as wide as it: an item of a combo box,
// a name in a strip of filters.
constexpr int MaxLineLength = 40;
// The width, in characters, a combo box over a model of its own asks for
// whatever its items.
constexpr int ComboContentsLength = 24;
// A server text in the title of a window, a dock or a tab: the title bar
// shows one line of what the window is about, and a tab or a dock title is
// as wide as its text.
constexpr int MaxTitleLength = 100;
// What a sort compares of a text: two texts equal in their first
// SortKeyLength characters keep the order they came in. Comparing whole
// texts costs time in their length at every comparison, and nobody orders
// a list by what follows a screenful of one name.
constexpr int SortKeyLength = 256;

QString bounded(const QString& text);
// A bounded prefix of another length.
QString bounded(const QString& text, int maxLength);
// Strings are bounded; any other value is returned as it is.
QVariant bounded(const QVariant& value);

// Bounded to maxLength and given a break opportunity in every run of more
// than MaxRun characters without one.
QString wrappable(const QString& text, int maxLength = MaxLength);
// wrappable() as markup, for rich-text labels.
QString escaped(const QString& text, int maxLength = MaxLength);
// wrappable() over the text of markup: tags, entities and style sheets
// pass as they are, the characters shown between them are bounded to
// maxLength in all and their runs are broken.
QString wrappableHtml(const QString& html, int maxLength = MaxDocumentLength);
// The text without the break opportunities that wrappable() put in.
QString withoutBreaks(QString text);

// The text as a part of a window's title (setWindowTitle, a tab's or a
// dock's text): bounded to MaxTitleLength, its line breaks and tabs made
// spaces. Every title that carries a server text is built through this,
// as labels are through wrappable().
QString inTitle(const QString& text, int maxLength = MaxTitleLength);

// A tooltip of a server text (a model's ToolTipRole, a widget's or an
// action's tip): bounded and wrappable, and shown as typed. A tooltip shows
// rich text whenever its text looks like markup, and a plain one is never
// wrapped, so that a long one would reach past the screen: such a text
// becomes markup that wraps at its breaks.
QString toolTip(const QString& text);

// The order of two texts by their sort keys: the UTF-16 code units of
// their first SortKeyLength characters.
int compareKeys(const QString& a, const QString& b);
inline bool keyLess(const QString& a, const QString& b)
{
    return compareKeys(a, b) < 0;
}

} // namespace ShownText

// The widgets that show bounded texts are in ShownTextViews.h; the texts
// themselves need no widgets, so that item models bound theirs too.

#endif // SHOWNTEXT_H
