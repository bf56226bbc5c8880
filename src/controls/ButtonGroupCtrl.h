#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "controls/Drawing.h"
#include "services/ServicesFactory.h"
#include "ui/WindowImpl.h"

namespace controls {

// Sent to the group's parent when the user selected another item; wParam the
// index of the newly selected item (the parent looks it up with ItemAt), lParam its key.
constexpr UINT UWM_GROUP_SELECT = 1169;

// One button of a ButtonGroupCtrl.
struct ButtonGroupItem {
    static constexpr int kSelected = 1;
    static constexpr int kHot = 4;
    static constexpr int kPressed = 16;

    int key = 0;
    std::wstring text;
    int state = 0;
    HICON icon = nullptr; // not owned
};

// A horizontal strip of equally wide toggle buttons, one selected at a time:
// the translation windows' service selector.
class ButtonGroupCtrl : public ui::WindowImpl {
public:
    // A child of parent without a position (the owner lays it out), id 0.
    [[nodiscard]] bool Create(HWND parent);

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

    void AddItem(int key, std::wstring text, HICON icon);
    void RemoveAllItems();
    // Selects the item with the key; with no such item every item ends up unselected and the answer is false.
    bool SelectItem(int key);

    const std::vector<ButtonGroupItem>& Items() const { return items_; }
    // The item at `index`; null for an index the group does not have.
    [[nodiscard]] const ButtonGroupItem* ItemAt(WPARAM index) const {
        return index < items_.size() ? &items_[index] : nullptr;
    }
    // The index of the item at x (client coordinates), -1 for none: the boundaries between items belong to none.
    int HitTest(int x) const;
    // The key of the item pressed last, -1 when there is none to release onto.
    int PressedKey() const { return pressedKey_; }

    void SetFaceColour(COLORREF colour) { face_ = colour; }
    void SetTextColour(COLORREF colour) { text_ = colour; }
    void SetFrameColour(COLORREF colour) { frame_ = colour; }
    // Not owned: the caller keeps the font alive while the group uses it.
    void SetFont(HFONT font) { font_ = font; }

    void Redraw() const;

private:
    // Sets `bit` on the item at `index` (none for -1) and clears it on all others; true when any bit changed.
    bool MarkOnly(int index, int bit);
    void OnMouseMove(int x);
    void OnButtonDown(int x);
    void OnButtonUp(int x);
    void OnMouseLeave();
    void Paint(HDC target);
    HFONT ResolveFont();

    std::vector<ButtonGroupItem> items_;
    int pressedKey_ = -1;
    bool tracking_ = false;
    COLORREF face_ = DefaultColour;
    COLORREF text_ = DefaultColour;
    COLORREF frame_ = DefaultColour;
    HFONT font_ = nullptr; // not owned
};

// Fills the group with a button for every service of the registry, in its order, that the user can choose:
// visible, able to translate and not disabled in the settings. Creates the group's window as a child of parent
// when it has none yet; selects the current service's button and gives the group the dialog font.
void FillServiceButtons(ButtonGroupCtrl& group, HWND parent,
                        const services::ServicesFactory& registry = services::GetServicesFactory());

} // namespace controls
