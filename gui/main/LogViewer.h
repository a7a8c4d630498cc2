#pragma once
// "Show Log": the in-memory log of this run, read-only, with refresh and search.
#include <QDialog>

#include <memory>

namespace Ui {
class TLogViewer;
}

namespace tabuvert {

class TLogViewer : public QDialog {
  Q_OBJECT
public:
  explicit TLogViewer(QWidget *parent = nullptr);
  ~TLogViewer() override;
  Ui::TLogViewer &UI() { return *ui_; }

  void Refresh();
  // Selects the next occurrence of the search text (without regard to case), wrapping
  // around at the end; false when the text does not occur.
  bool FindNext();

private:
  std::unique_ptr<Ui::TLogViewer> ui_;
};

} // namespace tabuvert
