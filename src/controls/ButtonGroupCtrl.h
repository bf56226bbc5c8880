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
    HICON icon = nullptr;        // not owned
    bool onThisComputer = false; // the service runs here: its button carries a mark for it
};

// Where an item lies in the group (client x, the left edge on the boundary before it, the right
// on the one after) and whether it shows its name or its icon only.
struct ButtonGroupSegment {
    int left = 0;
    int right = 0;
    bool named = true;
};

// A horizontal strip of toggle buttons, one selected at a time: the translation
// windows' service selector. The buttons are equally wide while every name fits;
// on a narrower strip the selected button keeps its name and the others show
// their icons only. Each button has a tooltip with its full name.
class ButtonGroupCtrl : public ui::WindowImpl {
public:
    // A child of parent without a position (the owner lays it out), id 0.
    [[nodiscard]] bool Create(HWND parent);

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

    void AddItem(int key, std::wstring text, HICON icon, bool onThisComputer = false);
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
    // The items' places at the group's present width, font and selection, in item order.
    [[nodiscard]] std::vector<ButtonGroupSegment> Segments() const;
    // The narrowest width at which the selected item keeps its whole name beside the others' icons, for a
    // group `height` pixels high; 0 before the group has a window.
    [[nodiscard]] int ReadableWidth(int height) const;
    // The tooltip window; its tools are the items, in order, named by their full names.
    HWND Tooltip() const { return tooltip_; }
    // The key of the item pressed last, -1 when there is none to release onto.
    int PressedKey() const { return pressedKey_; }

    void SetFaceColour(COLORREF colour) { face_ = colour; }
    void SetTextColour(COLORREF colour) { text_ = colour; }
    void SetFrameColour(COLORREF colour) { frame_ = colour; }
    // Not owned: the caller keeps the font alive while the group uses it.
    void SetFont(HFONT font) {
        font_ = font;
        UpdateTools();
    }

    void Redraw() const;

private:
    // Sets `bit` on the item at `index` (none for -1) and clears it on all others; true when any bit changed.
    bool MarkOnly(int index, int bit);
    void OnMouseMove(int x);
    void OnButtonDown(int x);
    void OnButtonUp(int x);
    void OnMouseLeave();
    void Paint(HDC target);
    void PaintItem(HDC dc, const ButtonGroupItem& item, const ButtonGroupSegment& segment, const RECT& rect,
                   bool enabled, COLORREF text, COLORREF frame) const;
    HFONT ResolveFont() const;
    // The width an item needs to show its icon and whole name.
    int NamedWidth(HDC dc, const ButtonGroupItem& item, int height) const;
    void CreateTooltip();
    // Gives the tooltip one tool per item over its present segment.
    void UpdateTools();
    // The tooltip's text of the item at `index`: its name, and a line for a service on this computer.
    std::wstring TipText(UINT_PTR index) const;

    std::vector<ButtonGroupItem> items_;
    int pressedKey_ = -1;
    bool tracking_ = false;
    COLORREF face_ = DefaultColour;
    COLORREF text_ = DefaultColour;
    COLORREF frame_ = DefaultColour;
    mutable HFONT font_ = nullptr; // not owned
    HWND tooltip_ = nullptr;       // owned: destroyed with the group's window
    std::wstring tipText_;         // what the tooltip shows, kept while it shows it
};

// Fills the group with a button for every service of the registry, in its order, that the user can choose:
// visible, able to translate and not disabled in the settings. Creates the group's window as a child of parent
// when it has none yet; selects the current service's button and gives the group the dialog font.
void FillServiceButtons(ButtonGroupCtrl& group, HWND parent,
                        const services::ServicesFactory& registry = services::GetServicesFactory());

} // namespace controls
