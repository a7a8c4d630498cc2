#include "gui/main/SqlHighlighter.h"

#include <QFontDatabase>
#include <QPlainTextEdit>

namespace tabuvert {

TSqlHighlighter::TSqlHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {
  QTextCharFormat keyword;
  keyword.setForeground(QColor(0, 0, 160));
  keyword.setFontWeight(QFont::Bold);
  static const char *const kKeywords[] = {"select",
                                          "from",
                                          "where",
                                          "and",
                                          "or",
                                          "not",
                                          "null",
                                          "is",
                                          "in",
                                          "like",
                                          "between",
                                          "insert",
                                          "into",
                                          "values",
                                          "update",
                                          "set",
                                          "delete",
                                          "create",
                                          "table",
                                          "view",
                                          "index",
                                          "unique",
                                          "primary",
                                          "key",
                                          "foreign",
                                          "references",
                                          "drop",
                                          "alter",
                                          "add",
                                          "column",
                                          "join",
                                          "left",
                                          "right",
                                          "inner",
                                          "outer",
                                          "on",
                                          "group",
                                          "by",
                                          "order",
                                          "having",
                                          "limit",
                                          "offset",
                                          "as",
                                          "distinct",
                                          "union",
                                          "all",
                                          "case",
                                          "when",
                                          "then",
                                          "else",
                                          "end",
                                          "exists",
                                          "default",
                                          "begin",
                                          "commit",
                                          "rollback",
                                          "pragma",
                                          "with",
                                          "asc",
                                          "desc",
                                          "if",
                                          "replace",
                                          "define",
                                          "use",
                                          "show",
                                          "database",
                                          "schema",
                                          "autoincrement",
                                          "auto_increment",
                                          "constraint",
                                          "check",
                                          "trigger",
                                          "procedure",
                                          "function",
                                          "returns",
                                          "declare",
                                          "delimiter",
                                          "truncate",
                                          "explain"};
  // One rule per word. The \b on both sides keeps a keyword from matching inside a longer name:
  // "ORDER" is coloured, but "order_id" is not, because the underscore counts as a word character.
  for (const char *k : kKeywords)
    rules_.push_back(
        {QRegularExpression(QString("\\b%1\\b").arg(k), QRegularExpression::CaseInsensitiveOption), keyword});
  QTextCharFormat number;
  number.setForeground(QColor(128, 0, 128));
  // The fraction is optional, so 12 and 12.5 are each one match. The digit in col1 stays plain, as
  // there is no word boundary between a letter and a digit.
  rules_.push_back({QRegularExpression("\\b[0-9]+(\\.[0-9]+)?\\b"), number});
  QTextCharFormat text;
  text.setForeground(QColor(0, 128, 0));
  // A backslash takes the next character with it, and a doubled quote continues the string:
  // 'it''s' is a single match. The closing quote is optional so that a string still being typed is
  // coloured up to the end of the line.
  rules_.push_back({QRegularExpression("'([^'\\\\]|\\\\.|'')*'?"), text});
  QTextCharFormat name;
  name.setForeground(QColor(150, 80, 0));
  // Three quoting styles: backticks, double quotes and square brackets. As with strings, the
  // closing mark may be absent.
  rules_.push_back({QRegularExpression("`[^`]*`?|\"[^\"]*\"?|\\[[^\\]]*\\]?"), name});
  // Kept in a member as well as in the rule below, because highlightBlock needs the same look for
  // block comments.
  comment_.setForeground(QColor(128, 128, 128));
  comment_.setFontItalic(true);
  rules_.push_back({QRegularExpression("(--|#)[^\\n]*"), comment_});
}

// The document becomes the parent of the highlighter and deletes it, so callers must not delete
// the returned pointer.
TSqlHighlighter *TSqlHighlighter::Attach(QPlainTextEdit *editor) {
  editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return new TSqlHighlighter(editor->document());
}

void TSqlHighlighter::highlightBlock(const QString &text) {
  // Later rules win: strings and names over keywords inside them, comments over all.
  for (const Rule &rule : rules_) {
    auto it = rule.pattern.globalMatch(text);
    while (it.hasNext()) {
      auto m = it.next();
      setFormat(int(m.capturedStart()), int(m.capturedLength()), rule.format);
    }
  }
  // Block comments may span lines: state 1 means "inside /* ... */".
  setCurrentBlockState(0);
  // When the line before ended inside a comment, this one starts inside it too, at column 0 and
  // without an opening mark. The first line of a document has the previous state -1 and so is
  // searched normally.
  qsizetype start = previousBlockState() == 1 ? 0 : text.indexOf("/*");
  while (start >= 0) {
    qsizetype end = text.indexOf("*/", start + (previousBlockState() == 1 && start == 0 ? 0 : 2));
    qsizetype length;
    if (end < 0) {
      // The next line reads this as its previous state. An empty line inside a comment also gets
      // here, with length 0, and so passes the state on.
      setCurrentBlockState(1);
      length = text.length() - start;
    } else {
      length = end - start + 2;
    }
    setFormat(int(start), int(length), comment_);
    start = text.indexOf("/*", start + length);
  }
}

} // namespace tabuvert
