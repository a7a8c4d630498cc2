#pragma once
// SQL colouring for the editors: keywords, strings, quoted names, numbers and comments.
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <vector>

class QPlainTextEdit;

namespace tabuvert {

class TSqlHighlighter : public QSyntaxHighlighter {
  Q_OBJECT
public:
  explicit TSqlHighlighter(QTextDocument *document);

  // Gives the editor the SQL look: a fixed-pitch font and this colouring.
  static TSqlHighlighter *Attach(QPlainTextEdit *editor);

protected:
  void highlightBlock(const QString &text) override;

private:
  struct Rule {
    QRegularExpression pattern;
    QTextCharFormat format;
  };
  std::vector<Rule> rules_;
  QTextCharFormat comment_;
};

} // namespace tabuvert
