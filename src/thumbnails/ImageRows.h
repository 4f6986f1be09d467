#pragma once
// The rows of thumbnails as the image dialog uses them: the operations of the
// image list view addressed by list index (row) and slot index. The list view
// widget implements it; tests use a plain fake.

#include <string>

#include "coretal/SafePtr.h"

class CImage;

class IRQImageRows {
public:
    virtual ~IRQImageRows() = default;
    virtual int GetListCount() const = 0;
    virtual int GetSlotCount(int listIndex) = 0;
    virtual void SetTitle(int listIndex, const std::string& title) = 0;
    virtual int GetRowHeight(int listIndex) = 0;
    virtual void SetRowHeight(int listIndex, int height) = 0;
    virtual void EqualizeRowHeights() = 0;
    virtual bool GetSelected(int listIndex, int slotIndex) = 0;
    virtual void SetSelected(int listIndex, int slotIndex, bool selected) = 0;
    virtual bool GetMarked(int listIndex, int slotIndex) = 0;
    virtual void SetMarked(int listIndex, int slotIndex, bool marked) = 0;
    virtual void SetInfoText(int listIndex, int slotIndex, const std::string& text) = 0;
    virtual void SetMessage(int listIndex, int slotIndex, const std::string& text) = 0;
    virtual void SetMessageExt(int listIndex, int slotIndex, const std::string& text) = 0;
    virtual void SetHintText(int listIndex, int slotIndex, const std::string& text) = 0;
    virtual int BeginSlotGroup(int listIndex) = 0;
    virtual int EndSlotGroup(int listIndex) = 0;
    virtual int AddSlot(int listIndex, int imageWidth, int imageHeight) = 0;
    virtual bool DeleteSlot(int listIndex, int slotIndex) = 0;
    virtual bool SetImage(int listIndex, int& slotIndex, const CSafePtr<CImage>& image) = 0;
    virtual bool Clear() = 0;
    virtual void ClearSlotFlags() = 0;
    // Between BeginUpdate and EndUpdate the rows are laid out once, at the end.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
};
