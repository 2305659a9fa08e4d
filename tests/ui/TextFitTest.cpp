// Every page on every screen shows its texts whole: no label, box, button,
// choice, list cell or header line is wider (or taller) than the room its
// control gives it, in the fonts of that screen.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <string>
#include <vector>

#include "app/Cfg.h"
#include "tests/screenshots/PageTour.h"
#include "tests/ui/DemoChain.h"
#include "ui/controls/CFlatButton.h"
#include "ui/controls/FontCache.h"
#include "ui/frame/CWizardPage.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageFrame.h"
#include "ui/settings/CSettingsPage.h"

namespace {

// Rows of a long list looked at; a list cuts all its rows alike.
constexpr int kRowsLooked = 300;

class TextCuts {
 public:
  void Look(QWidget& page, const QString& name) {
    m_page = name.toStdString();
    LookAtHeader(page);
    for (QWidget* pWidget : page.findChildren<QWidget*>()) {
      if (!pWidget->isVisibleTo(&page) || pWidget->width() <= 0) continue;
      if (auto* pLabel = qobject_cast<QLabel*>(pWidget)) LookAtLabel(*pLabel);
      else if (auto* pFlat = qobject_cast<CFlatButton*>(pWidget)) LookAtFlatButton(*pFlat);
      else if (qobject_cast<QCheckBox*>(pWidget) || qobject_cast<QRadioButton*>(pWidget))
        LookAtBox(*static_cast<QAbstractButton*>(pWidget));
      else if (auto* pCombo = qobject_cast<QComboBox*>(pWidget)) LookAtCombo(*pCombo);
      else if (auto* pTree = qobject_cast<QTreeWidget*>(pWidget)) LookAtTree(*pTree);
      else if (auto* pIcons = qobject_cast<QListWidget*>(pWidget)) LookAtIcons(*pIcons);
    }
  }

  const std::vector<std::string>& Found() const { return m_found; }

 private:
  void Cut(const QWidget& control, const QString& text, int nNeed, int nHave) {
    m_found.push_back(m_page + ": " + control.metaObject()->className() + " \"" + text.toStdString() + "\" needs " +
                      std::to_string(nNeed) + " px, has " + std::to_string(nHave));
  }

  // The header lines take smaller faces down to a smallest one; only a
  // line too wide even for that one is shortened.
  void LookAtHeader(QWidget& page) {
    QString title, subtitle;
    if (auto* pWizard = qobject_cast<CWizardPage*>(&page)) {
      title = pWizard->Title();
      subtitle = pWizard->Subtitle();
    } else if (auto* pSettings = qobject_cast<CSettingsPage*>(&page)) {
      title = pSettings->Title();
      subtitle = pSettings->Subtitle();
    } else {
      return;
    }
    // Each line's shadow takes a pixel more.
    const int nTitleBand = HeaderTitleBand(page.width()).width() - 1;
    const int nSubtitleBand = HeaderSubtitleBand(page.width()).width() - 1;
    const int nTitle = QFontMetrics(*GetCachedFont(kFontBold7)).horizontalAdvance(title);
    const int nSubtitle = QFontMetrics(*GetCachedFont(IsHighResolution() ? kFont5 : kFont6)).horizontalAdvance(subtitle);
    if (nTitle > nTitleBand) Cut(page, title, nTitle, nTitleBand);
    if (nSubtitle > nSubtitleBand) Cut(page, subtitle, nSubtitle, nSubtitleBand);
  }

  void LookAtLabel(const QLabel& label) {
    if (label.text().isEmpty() || label.textFormat() == Qt::RichText) return;
    const QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    const QFontMetrics metrics(label.font());
    if (label.wordWrap()) {
      const QRect need = metrics.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, label.text());
      if (need.width() > room.width()) Cut(label, label.text(), need.width(), room.width());
      if (need.height() > room.height() + 1) Cut(label, label.text(), need.height(), room.height());
      return;
    }
    for (const QString& line : label.text().split('\n')) {
      const int nNeed = metrics.horizontalAdvance(line);
      if (nNeed > room.width()) Cut(label, line, nNeed, room.width());
    }
    if (metrics.height() > room.height() + 1) Cut(label, label.text(), metrics.height(), room.height());
  }

  void LookAtBox(const QAbstractButton& box) {
    if (box.text().isEmpty()) return;
    QStyleOptionButton option;
    option.initFrom(&box);
    option.text = box.text();
    const QRect room = box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box);
    const QFontMetrics metrics(box.font());
    const int nNeed = metrics.horizontalAdvance(box.text());
    if (nNeed > room.width()) Cut(box, box.text(), nNeed, room.width());
    if (metrics.height() > box.height() + 1) Cut(box, box.text(), metrics.height(), box.height());
  }

  // Flat buttons wrap their text, centred, in the room beside the icon.
  void LookAtFlatButton(const CFlatButton& button) {
    if (button.text().isEmpty()) return;
    const QRect room = button.TextArea();
    const QRect need = QFontMetrics(button.font())
                           .boundingRect(QRect(0, 0, room.width(), 100000), Qt::AlignCenter | Qt::TextWordWrap,
                                         button.text());
    if (need.width() > room.width()) Cut(button, button.text(), need.width(), room.width());
    if (need.height() > room.height()) Cut(button, button.text(), need.height(), room.height());
  }

  // A choice list shows its current entry in its field, cut at the arrow.
  void LookAtCombo(const QComboBox& combo) {
    if (combo.isEditable() || combo.currentText().isEmpty()) return;
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.currentText = combo.currentText();
    const QRect room = combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    const int nNeed = QFontMetrics(combo.font()).horizontalAdvance(combo.currentText());
    if (nNeed > room.width()) Cut(combo, combo.currentText(), nNeed, room.width());
  }

  // A column narrower than a text of it shortens that text; a list wider
  // than its window scrolls instead, which cuts nothing.
  void LookAtTree(QTreeWidget& tree) {
    for (int c = 0; c < tree.columnCount(); ++c) {
      if (tree.isColumnHidden(c)) continue;
      const int nHave = tree.columnWidth(c);
      if (!tree.header()->isHidden() && tree.header()->sectionSizeHint(c) > nHave)
        Cut(tree, tree.headerItem()->text(c), tree.header()->sectionSizeHint(c), nHave);
      int nRow = 0;
      for (QTreeWidgetItemIterator it(&tree); *it && nRow < kRowsLooked; ++it, ++nRow) {
        const int nNeed = tree.sizeHintForIndex(tree.model()->index(nRow, c)).width();
        if (nNeed > nHave) Cut(tree, (*it)->text(c), nNeed, nHave);
      }
    }
  }

  // Icon labels wrap between words; a word wider than the grid is cut.
  void LookAtIcons(const QListWidget& icons) {
    if (icons.viewMode() != QListView::IconMode) return;
    const int nHave = icons.gridSize().width() - 2 * (icons.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    const QFontMetrics metrics(icons.font());
    for (int i = 0; i < icons.count(); ++i) {
      for (const QString& word : icons.item(i)->text().split(' ')) {
        const int nNeed = metrics.horizontalAdvance(word);
        if (nNeed > nHave) Cut(icons, word, nNeed, nHave);
      }
    }
  }

  std::string m_page;
  std::vector<std::string> m_found;
};

class TextFitTest : public ::testing::TestWithParam<QSize> {};

TEST_P(TextFitTest, EveryPageShowsItsTextsWhole) {
  g_Cfg = CCfg();
  DemoDevice device;
  device.SetScreen(GetParam().width(), GetParam().height());
  // The tour answers its own questions; the start-menu offer gets "No".
  CMessageBoxService::SetAnswerer([](const MessageBoxRequest&) { return MessageBoxAnswer{kBoxResultNo, false}; });
  TextCuts cuts;
  int nPages = 0;
  TourPages(GetParam().width(), GetParam().height(), [&](QWidget& page, const QString& name) {
    ++nPages;
    cuts.Look(page, name);
  });
  CMessageBoxService::SetAnswerer({});
  EXPECT_GT(nPages, 60);
  for (const std::string& cut : cuts.Found()) ADD_FAILURE() << cut;
}

INSTANTIATE_TEST_SUITE_P(Screens, TextFitTest,
                         ::testing::Values(QSize(240, 320), QSize(320, 240), QSize(240, 240), QSize(480, 640)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                           return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

}  // namespace
