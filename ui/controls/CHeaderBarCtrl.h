#pragma once

#include <QPixmap>
#include <QStringList>
#include <QToolBar>

#include <cstdint>
#include <vector>

class QAction;
class QToolButton;

// The strip at the top of the launcher: a group of buttons flush left and
// a group flush right, kept apart by a stretching placeholder.
class CHeaderBarCtrl : public QToolBar {
  Q_OBJECT

 public:
  // Style bits of Create.
  static constexpr uint32_t kStyleNoDivider = 0x0040;
  static constexpr uint32_t kStyleFlat = 0x0800;
  static constexpr uint32_t kStyleList = 0x1000;  // text right of the image
  static constexpr uint32_t kStyleCustomErase = 0x2000;
  static constexpr uint32_t kStyleAlways = kStyleCustomErase | kStyleNoDivider;
  // Button style bit: the button opens a menu through its command.
  static constexpr uint32_t kButtonDropDown = 0x0008;
  // Colour of the bitmap that shows as transparent.
  static constexpr QRgb kMaskColour = 0xFEFEFE;

  struct Button {
    int nImage;
    uint32_t nCommand;
    bool bEnabled;
    uint32_t dwStyle;
    uintptr_t dwData;
    int nText;
  };

  explicit CHeaderBarCtrl(QWidget* pParent = nullptr);

  bool Create(uint32_t dwStyle, const QRect& rect, QWidget* pParent, uint32_t nID);
  // Splits bitmap into nCount images side by side; with bUseImageList the
  // mask colour becomes transparent.
  [[nodiscard]] bool SetBitmap(int nCount, const QPixmap& bitmap, bool bUseImageList);
  // The text's index for the buttons.
  int AddString(uint32_t nStringId);
  void AddLeftButton(int nImage, int nText, uint32_t nCommand, uint32_t dwStyle, uintptr_t dwData);
  void AddRightButton(int nImage, int nText, uint32_t nCommand, uint32_t dwStyle, uintptr_t dwData);

  uint32_t GetID() const { return m_nID; }
  const std::vector<Button>& Buttons() const { return m_buttons; }
  QToolButton* ButtonWidget(uint32_t nCommand) const;
  int PlaceholderWidth() const;

 signals:
  // A button was tapped (or, for a drop-down button, pressed).
  void Command(uint32_t nCommand);

 private:
  void InsertButton(QAction* pBefore, int nImage, int nText, uint32_t nCommand, uint32_t dwStyle,
                        uintptr_t dwData);

  int m_nLeftCount = 0;
  int m_nRightCount = 0;
  uint32_t m_nID = 0;
  uint32_t m_dwStyle = kStyleAlways;
  QSize m_imageSize;
  std::vector<QPixmap> m_images;
  QStringList m_texts;
  std::vector<Button> m_buttons;
  std::vector<QToolButton*> m_widgets;  // parallel to m_buttons
  QWidget* m_pPlaceholder = nullptr;
  QAction* m_pPlaceholderAction = nullptr;
};
