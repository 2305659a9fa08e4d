/*
 * Builds the about page once, in its constructor: header first, then logo, name with version, text
 * and an OK button stacked in one vertical layout. The layout's pixel constants go through
 * Scaled(), so its distances double on high-resolution screens. The OK button ends the page
 * through EndNext().
 */
#include "ui/launcher/CAboutPage.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/Lifecycle.h"
#include "app/StringTable.h"
#include "resources/StringIds.h"
#include "ui/controls/CFlatButton.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/PageHelpers.h"

namespace {

constexpr int kHeaderHeight = 36;
constexpr int kMargin = 6;
constexpr int kLogoSize = 64;

}  // namespace

CAboutPage::CAboutPage(QWidget* pParent) : CWizardPage(pParent) {
  const std::string product = LoadStringText(kStrProductName);
  SetHeader(LoadQText(kStrAboutTitle), FormatPageText(kStrAboutVersion, product, VersionText()),
            DrawUiIcon(UiIcon::kDefragment, Scaled(32)), kSeparatorButtons);
  ApplyPlacement();

  auto* layout = new QVBoxLayout(this);
  // The top margin keeps the stacked widgets below the page header: 36 pixels, or 72 on a
  // high-resolution screen.
  layout->setContentsMargins(Scaled(kMargin), Scaled(kHeaderHeight), Scaled(kMargin), Scaled(kMargin));
  auto* logo = new QLabel(this);
  logo->setPixmap(DrawUiIcon(UiIcon::kDefragment, Scaled(kLogoSize)));
  logo->setAlignment(Qt::AlignCenter);
  auto* name = new QLabel(FormatPageText(kStrAboutVersion, product, VersionText()), this);
  name->setAlignment(Qt::AlignCenter);
  name->setWordWrap(true);
  SetControlFont(kFontBold9, name);
  auto* text = new QLabel(LoadQText(kStrAboutText), this);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  SetControlFont(kFont8, text);
  auto* ok = new CFlatButton(this);
  ApplyButtonRole(ok, kRoleOk, false);
  SetControlFont(kFont8, ok);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CWizardPage::EndNext);

  layout->addWidget(logo);
  layout->addWidget(name);
  layout->addWidget(text);
  // Takes up the spare height, so the button stays at the bottom edge.
  layout->addStretch(1);
  layout->addWidget(ok, 0, Qt::AlignRight);
}
