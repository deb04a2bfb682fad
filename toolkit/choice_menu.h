#pragma once

#include "toolkit/value_display.h"

#include <string>
#include <vector>

class CPlatformMenu;

// Style bits of a choice menu, besides those of the value display.
constexpr uint32_t kMenuMultipleChecks = 1;  // every entry's check flag shown; choosing toggles it
constexpr uint32_t kMenuAtClick = 512;       // opens at the click, not under the control
constexpr uint32_t kMenuCheckCurrent = 1024; // check mark on the current entry

// Automatic numbers in front of new entries: none, "1 x", "01 x", "001 x".
constexpr int32_t kMenuNoNumbers = 0;
constexpr int32_t kMenuNumbers1 = 2;
constexpr int32_t kMenuNumbers2 = 3;
constexpr int32_t kMenuNumbers3 = 4;

constexpr int32_t kMenuMaxEntries = 1024;
// Characters an entry's text keeps.
constexpr int32_t kMenuEntryLength = 255;

// A control that shows its entries as a popup menu of the platform, opened with the right
// button; the chosen entry's index becomes the value. Entry texts mark their kind by the first
// characters: "-" a separator, "-M" a sub-menu item (the n-th one opens the n-th added
// sub-menu), "-G" a greyed item, "-T" a title that cannot be chosen. As a view it shows the
// current entry's text.
class CChoiceMenu : public CValueDisplay {
public:
    CChoiceMenu(const CRectangle& size, CValueListener* listener, int32_t tag, CPicture* background,
                CPicture* pressedPicture, uint32_t style);
    ~CChoiceMenu() override;

    void draw(CCanvas* canvas) override;
    // A right-button press opens the menu.
    void onMouseDown(CCanvas* canvas, const CPosition& where) override;
    // Opens the menu and tracks it until the user chooses or cancels.
    void gainFocus(CCanvas* canvas) override;
    // Makes the entry at the value's index current (out of range: nothing changes).
    void setValue(float newValue) override;

    // Index -1 appends; otherwise inserts before that entry (or at the end).
    virtual bool addEntry(const char* text, int32_t index = -1);
    // Appends a "-M" entry that opens the menu, which is retained.
    virtual bool addSubMenu(CChoiceMenu* menu, const char* text);
    // -1 when no entry is current. Otherwise copies the current entry's text into text (256
    // bytes, when given) and returns its index (countAll) or the number of entries before it
    // that are neither separators nor titles.
    virtual int32_t getCurrentEntry(char* text = nullptr, bool countAll = true) const;
    // countAll: index is an entry index (not a separator). Otherwise it counts the entries that
    // are neither separators nor titles; beyond their number the last entry becomes current.
    virtual bool setCurrentEntry(int32_t index, bool countAll = true);
    // text: 256 bytes.
    virtual bool getEntryText(int32_t index, char* text) const;
    virtual bool setEntryText(int32_t index, const char* text);
    virtual bool removeEntry(int32_t index);
    virtual bool removeAllEntries();
    virtual int32_t entryCount() const;
    // The first entry whose text equals the given one; -1 when none (or null).
    virtual int32_t findEntry(const char* text) const;
    virtual bool setEntryChecked(int32_t index, bool on);
    virtual bool checkEntryAlone(int32_t index);
    virtual bool isEntryChecked(int32_t index) const;
    virtual void setEntriesPerColumn(int32_t count) { entriesPerColumn = count; }
    virtual int32_t getEntriesPerColumn() const { return entriesPerColumn; }
    virtual void setNumberPrefix(int32_t prefix) { numberPrefix = prefix; }

    int32_t getNumberPrefix() const { return numberPrefix; }
    int32_t subMenuCount() const { return int32_t(subMenus.size()); }
    CChoiceMenu* subMenuAt(int32_t index) const;
    CPicture* getPressedPicture() const { return pressedPicture; }
    const CPosition& getClickPosition() const { return clickPosition; }
    int32_t getLastButtons() const { return lastButtons; }
    // The menu and entry index the last opening chose; null and -1 when it was cancelled.
    CChoiceMenu* getLastChosenMenu() const { return lastChosenMenu; }
    int32_t getLastChosenIndex() const { return lastChosenIndex; }

private:
    // Builds this menu's platform menu, numbering its entries from counter on; sub-menus
    // follow in the same numbering. Null when the platform cannot make one.
    CPlatformMenu* buildPlatformMenu(int32_t& counter, int depth);
    // Gives out the numbers of this menu and its sub-menus without building anything.
    void skipNumbers(int32_t& counter, int depth) const;
    // The menu (this one or a sub-menu) and entry that command number n stands for.
    CChoiceMenu* findChosen(int32_t n, int32_t& counter, int32_t& index, int depth);
    bool isTitleOrSeparator(int32_t index) const;
    // Makes room for one more entry; false when none can be had.
    bool growEntries();

    CPlatformMenu* platformMenu = nullptr;
    std::vector<std::string> entries;
    std::vector<CChoiceMenu*> subMenus;
    std::vector<uint8_t> checked;
    CPosition clickPosition{0, 0};
    int32_t current = -1;
    CPicture* pressedPicture = nullptr;
    int32_t lastButtons = 4;
    int32_t entriesPerColumn = -1;
    int32_t numberPrefix = kMenuNoNumbers;
    CChoiceMenu* lastChosenMenu = nullptr;
    int32_t lastChosenIndex = -1;
};
