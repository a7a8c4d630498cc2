#pragma once
// What the wizard tests share: pressing buttons and choosing entries on a page as a user
// would, letting the window's events through after each.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QWidget>
#include <gtest/gtest.h>

namespace tabuvert::test {

// Clicks the page's button of that name.
inline void Click(QWidget &page, const char *button) {
  auto *b = page.findChild<QAbstractButton *>(button);
  ASSERT_TRUE(b) << button;
  b->click();
  QApplication::processEvents();
}

// Clicks the page's button of that name, which must be enabled.
inline void ClickEnabled(QWidget &page, const char *button) {
  auto *b = page.findChild<QAbstractButton *>(button);
  ASSERT_TRUE(b) << button;
  ASSERT_TRUE(b->isEnabled()) << button;
  b->click();
  QApplication::processEvents();
}

// Chooses the entry of that text in the page's combo box of that name.
inline void Choose(QWidget &page, const char *combo, const char *text) {
  auto *c = page.findChild<QComboBox *>(combo);
  ASSERT_TRUE(c) << combo;
  const int index = c->findText(text);
  ASSERT_GE(index, 0) << combo << ": no " << text;
  c->setCurrentIndex(index);
  QApplication::processEvents();
}

} // namespace tabuvert::test
