/*
 * Keeps a package in every part slot from construction on, so binding can go through all of them
 * without a null check.
 */
#include "gui/wizards/UIPackage.h"

#include "platform/Error.h"

namespace tabuvert {

TUIPackage::~TUIPackage() = default;

void TUIPackage::RaiseNotFound(const std::string &name, QWidget *page) {
  throw Error("Can not find '" + name + "' in '" + (page ? page->objectName().toStdString() : std::string()) + "'");
}

TConvertUIPackage::TConvertUIPackage() {
  for (auto &p : parts_)
    p = std::make_unique<TPartUIPackage>();
}

TConvertUIPackage::~TConvertUIPackage() = default;

// Replacing a package destroys the old one; null puts back a plain package that binds nothing.
void TConvertUIPackage::SetPart(TPart part, std::unique_ptr<TPartUIPackage> package) {
  parts_[part] = package ? std::move(package) : std::make_unique<TPartUIPackage>();
}

void TConvertUIPackage::Bind(QWidget *page) {
  page_ = page;
  for (auto &p : parts_)
    p->Bind(page);
}

} // namespace tabuvert
