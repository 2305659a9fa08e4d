#pragma once

#include <QComboBox>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>

#include "picker/FSInitParams.h"
#include "picker/IParentNotify.h"
#include "picker/treelet_export.h"

class CFSTreeCtrl;

// A combo box whose drop-down is a tree of the device's file system, rooted
// at the device. A tap on the arrow opens or closes the tree; choosing a
// folder (or, with kFSListFiles, a file) puts its path into the box and
// posts Command(GetDlgCtrlID(), kCbnEditChange) to the parent, which reads
// the path as the box's text (currentText()). The box holds no strings.
class TREELET_EXPORT CFSComboBox : public QComboBox, public IParentNotify {
  Q_OBJECT

 public:
  // The combo box's edit-change notification code.
  static constexpr uint32_t kCbnEditChange = 5;

  explicit CFSComboBox(QWidget* pParent = nullptr);
  ~CFSComboBox() override;

  // Keeps a copy of the font for the tree and sets the font on the box
  // and, when it exists, on the tree.
  virtual void SetFont(const QFont& font, bool bRedraw = true);
  virtual int AddString(const QString& text);
  virtual int DeleteString(uint32_t nIndex);
  virtual int InsertString(int nIndex, const QString& text);
  virtual int SelectString(int nStartAfter, const QString& text);
  virtual void ResetContent();

  void FolderSelected(const QString& path) override;
  void FileSelected(const QString& path) override;
  void HideTree() override;

  // FSInitParam bits; they apply to a tree created afterwards.
  void SetInitParams(uint32_t dwFlags);
  uint32_t GetInitParams() const { return m_dwInitParams; }
  // Shows path in the box; with bShow the tree opens with that folder
  // selected (nothing is reported to the parent).
  void SetPath(const QString& path, bool bShow);
  QString GetPath() const { return m_strPath; }

  void SetDlgCtrlID(uint32_t nID) { m_nID = nID; }
  uint32_t GetDlgCtrlID() const { return m_nID; }

  void showPopup() override;

 signals:
  // Posted to the parent: the box's control identifier and the code.
  void Command(uint32_t nID, uint32_t nCode);

 protected:
  void CreateTree();
  void ShowTree();
  void ToggleTree();
  QRect GetArrowRect() const;
  void UpdateText();
  CFSTreeCtrl* GetTree() const;

  void OnCreate();
  void OnDestroy();
  void OnLButtonDown(const QPoint& point);
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QRect DropDownRect() const;
  void SetBoxText(const QString& text);

  QPointer<CFSTreeCtrl> m_pTree;
  QRect m_rcDropDown;
  uint32_t m_dwInitParams = kFSDefaultInitParams;
  std::unique_ptr<QFont> m_pFont;
  QString m_strPath = QStringLiteral("\\");
  uint32_t m_nID = 0;
};
