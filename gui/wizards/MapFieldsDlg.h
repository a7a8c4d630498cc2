#pragma once
// "Map Fields": the column map of one source table and its destination table, edited in a
// modal dialog and handed back as a field-map text.
#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class TMapFieldsDlg;
}

namespace tabuvert {

class TDestSetOptions;
class TFieldMapUIPackage;
class TSourceSetOptions;
class TTableFieldMapController;

class TMapFieldsDlg : public QDialog {
  Q_OBJECT
public:
  // The grid works on the sets' current source and destination options, which the caller
  // points at the two tables first.
  TMapFieldsDlg(TSourceSetOptions *sourceSet, TDestSetOptions *destSet, bool showsNullIf, QWidget *parent = nullptr);
  ~TMapFieldsDlg() override;

  // A saved map; empty: the automatic map of the two tables.
  void SetFieldMapText(const std::string &text);
  std::string FieldMapText() const;
  TTableFieldMapController &Controller() const { return *controller_; }
  // "OK": closes with Accepted when the map is valid, else shows why and stays.
  bool Accept();

private:
  std::unique_ptr<Ui::TMapFieldsDlg> ui_;
  std::unique_ptr<TFieldMapUIPackage> package_;
  std::unique_ptr<TTableFieldMapController> controller_;
};

} // namespace tabuvert
