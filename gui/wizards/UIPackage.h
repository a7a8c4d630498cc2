#pragma once
// UI packages find a part's controls on a wizard page by their object names and keep them.
// A missing required control is the error "Can not find '<name>' in '<page>'".
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "base/RttiUtil.h"

namespace tabuvert {

class TUIPackage : public TObject {
public:
  ~TUIPackage() override;
  virtual void Bind(QWidget *page) = 0;
  // The type texts the session object factory names with the class.
  virtual void SetTypeArgs(const std::vector<std::string> &args) { typeArgs_ = args; }
  QWidget *Page() const { return page_; }

protected:
  // The control of that name and class on the page; raises the "Can not find" error when
  // required and missing, else gives nullptr.
  template <class W> W *Find(QWidget *page, const char *name, bool required = true) {
    page_ = page;
    W *w = page ? page->findChild<W *>(QString::fromLatin1(name)) : nullptr;
    if (!w && required) RaiseNotFound(name, page);
    return w;
  }
  [[noreturn]] static void RaiseNotFound(const std::string &name, QWidget *page);

  std::vector<std::string> typeArgs_;
  QPointer<QWidget> page_;
};

// Base of the part packages; a plain one binds nothing (the part a kind does not show).
class TPartUIPackage : public TUIPackage {
public:
  void Bind(QWidget *page) override { page_ = page; }
};

// The eight part packages of one session, bound to one page or to a page each.
class TConvertUIPackage : public TUIPackage {
public:
  enum TPart { SourceArea, DestArea, ItemMap, ColumnMap, Preview, RowsSelect, Execute, Misc, PartCount };
  TConvertUIPackage();
  ~TConvertUIPackage() override;

  void SetPart(TPart part, std::unique_ptr<TPartUIPackage> package);
  TPartUIPackage *Part(TPart part) const { return parts_[part].get(); }
  // Binds all eight to one page.
  void Bind(QWidget *page) override;

private:
  std::unique_ptr<TPartUIPackage> parts_[PartCount];
};

// The package of sessions whose source and destination are both sets.
class TBatchConvertUIPackage : public TConvertUIPackage {};

} // namespace tabuvert
