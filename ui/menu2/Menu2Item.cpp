#include "ui/menu2/Menu2Item.h"

namespace menu2 {

CMenu2Item::CMenu2Item() = default;

CMenu2Item::CMenu2Item(uint32_t flags, std::u16string text, D3DCOLOR colour, any::CAny data)
    : text(std::move(text)), normalColor(colour), selectedColor(colour), disabledColor(HalfBright(colour)),
      flags(flags), data(std::move(data)) {}

CMenu2Item::CMenu2Item(uint32_t flags, std::u16string text, any::CAny data)
    : text(std::move(text)), flags(flags), data(std::move(data)) {}

CMenu2Item::CMenu2Item(const CMenu2Item& other)
    : text(other.text), secondText(other.secondText), normalColor(other.normalColor),
      selectedColor(other.selectedColor), disabledColor(other.disabledColor), shadowColor(other.shadowColor),
      flags(other.flags), data(other.data) {}

CMenu2Item::CMenu2Item(CMenu2Item&& other) noexcept
    : text(std::move(other.text)), secondText(std::move(other.secondText)), normalColor(other.normalColor),
      selectedColor(other.selectedColor), disabledColor(other.disabledColor), shadowColor(other.shadowColor),
      flags(other.flags), data(std::move(other.data)), drawCache(std::move(other.drawCache)) {
    other.Touch();
}

CMenu2Item& CMenu2Item::operator=(const CMenu2Item& other) {
    if (this == &other)
        return *this;
    text = other.text;
    secondText = other.secondText;
    normalColor = other.normalColor;
    selectedColor = other.selectedColor;
    disabledColor = other.disabledColor;
    shadowColor = other.shadowColor;
    flags = other.flags;
    data = other.data;
    Touch();
    drawCache.reset();
    return *this;
}

CMenu2Item& CMenu2Item::operator=(CMenu2Item&& other) noexcept {
    if (this == &other)
        return *this;
    text = std::move(other.text);
    secondText = std::move(other.secondText);
    normalColor = other.normalColor;
    selectedColor = other.selectedColor;
    disabledColor = other.disabledColor;
    shadowColor = other.shadowColor;
    flags = other.flags;
    data = std::move(other.data);
    Touch();
    other.Touch();
    drawCache = std::move(other.drawCache);
    return *this;
}

void CMenu2Item::Touch() {
    if (++revision == 0)
        revision = 1;
}

void CMenu2Item::SetColors(D3DCOLOR normal, D3DCOLOR selected, D3DCOLOR disabled) {
    for (auto [field, value] : {std::pair{&normalColor, normal}, std::pair{&selectedColor, selected},
                                std::pair{&disabledColor, disabled}})
        if (*field != value) {
            *field = value;
            Touch();
        }
}

void CMenu2Item::SetColor(D3DCOLOR colour) {
    SetColors(colour, colour, HalfBright(colour));
}

void CMenu2Item::SetChosenColor() {
    SetColors(0xFF40FF80u, 0xFF40FF80u, 0xFF40FF80u);
}

int CMenu2Item::GetIntData() const {
    const int32_t kind = data.type();
    return kind == 2 || kind == 3 ? data.scalar_value<int32_t>() : 0;
}

void CMenu2Item::SetIntData(int value) {
    const int32_t kind = data.type();
    // Sign-extended, so the payload reads the same as a 32-bit or a 64-bit integer.
    data = any::CAny::scalar(kind == 2 || kind == 3 ? kind : 3, int64_t(value));
}

} // namespace menu2
