#pragma once
// The pages of the conversion wizards. Each page's work area is a Designer form whose
// control names are the names the part packages look for.
#include <memory>

#include "gui/wizards/WizardDlg.h"

namespace Ui {
class TOpenTablePage;
class TOpenQueryPage;
class TSelectSourceDBSchemaPage;
class TSetTablePage;
class TSelectDestDBSchemaPage;
class TItemMapPage;
class TSummaryPage;
class TOutputPage;
} // namespace Ui

class QPlainTextEdit;

namespace tabuvert {

class TOpenTableDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TOpenTableDlg(QWidget *parent = nullptr);
  ~TOpenTableDlg() override;

private:
  std::unique_ptr<Ui::TOpenTablePage> ui_;
};

class TOpenQueryDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TOpenQueryDlg(QWidget *parent = nullptr);
  ~TOpenQueryDlg() override;

private:
  std::unique_ptr<Ui::TOpenQueryPage> ui_;
};

// The first page of the set wizards: it has no "Back".
class TSelectSourceDBSchemaDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TSelectSourceDBSchemaDlg(QWidget *parent = nullptr);
  ~TSelectSourceDBSchemaDlg() override;

private:
  std::unique_ptr<Ui::TSelectSourceDBSchemaPage> ui_;
};

class TSetTableDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TSetTableDlg(QWidget *parent = nullptr);
  ~TSetTableDlg() override;

private:
  std::unique_ptr<Ui::TSetTablePage> ui_;
};

class TSelectDestDBSchemaDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TSelectDestDBSchemaDlg(QWidget *parent = nullptr);
  ~TSelectDestDBSchemaDlg() override;

private:
  std::unique_ptr<Ui::TSelectDestDBSchemaPage> ui_;
};

class TItemMapDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TItemMapDlg(QWidget *parent = nullptr);
  ~TItemMapDlg() override;

private:
  std::unique_ptr<Ui::TItemMapPage> ui_;
};

// Summary text and the rows and misc settings; the preview variant adds the preview grid.
class TSimpleSummaryDlg : public TSummaryDlg {
  Q_OBJECT
public:
  explicit TSimpleSummaryDlg(QWidget *parent = nullptr);
  ~TSimpleSummaryDlg() override;
  // "From : ..." and "To : ..." in the summary text.
  void ShowSummary(const TConvertSession &session) override;
  QPlainTextEdit *SummaryText() const;

protected:
  TSimpleSummaryDlg(bool preview, QWidget *parent);

private:
  std::unique_ptr<Ui::TSummaryPage> ui_;
};

class TPreviewSummaryDlg : public TSimpleSummaryDlg {
  Q_OBJECT
public:
  explicit TPreviewSummaryDlg(QWidget *parent = nullptr) : TSimpleSummaryDlg(true, parent) {}
};

// Progress and output of one item; the "all" variant adds the progress of the whole set.
class TOutputDlg : public TConvertDlg {
  Q_OBJECT
public:
  explicit TOutputDlg(QWidget *parent = nullptr);
  ~TOutputDlg() override;
  void AppendOutput(const std::string &line) override;

protected:
  TOutputDlg(bool batch, QWidget *parent);

private:
  std::unique_ptr<Ui::TOutputPage> ui_;
};

class TOutputAllDlg : public TOutputDlg {
  Q_OBJECT
public:
  explicit TOutputAllDlg(QWidget *parent = nullptr) : TOutputDlg(true, parent) {}
};

// The page class a role-table name stands for ("TOpenTableDlg"); raises for an unknown one.
std::unique_ptr<TWizardDlg> NewWizardPage(const std::string &className, QWidget *parent = nullptr);

} // namespace tabuvert
