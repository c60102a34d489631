#include "util/Utf16Text.h"

bool HasUtf16Mark(const std::string& bytes, bool* littleEndian)
{
    if (bytes.size() < 2) {
        return false;
    }
    const unsigned char first = static_cast<unsigned char>(bytes[0]);
    const unsigned char second = static_cast<unsigned char>(bytes[1]);
    if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)) {
        *littleEndian = first == 0xFF;
        return true;
    }
    return false;
}

bool DecodeUtf16(const std::string& bytes, bool littleEndian, std::wstring* text)
{
    if (bytes.size() < 2 || bytes.size() % 2 != 0) {
        return false;
    }
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
    std::wstring decoded;
    decoded.reserve(bytes.size() / 2 - 1);
    for (size_t i = 2; i < bytes.size(); i += 2) {
        decoded.push_back(static_cast<wchar_t>(littleEndian ? b[i] | b[i + 1] << 8 : b[i] << 8 | b[i + 1]));
    }
    text->swap(decoded);
    return true;
}

void EncodeUtf16(const std::wstring& text, bool littleEndian, std::string* bytes)
{
    bytes->append(littleEndian ? "\xFF\xFE" : "\xFE\xFF");
    for (wchar_t c : text) {
        const char low = static_cast<char>(c & 0xFF);
        const char high = static_cast<char>(c >> 8 & 0xFF);
        bytes->push_back(littleEndian ? low : high);
        bytes->push_back(littleEndian ? high : low);
    }
}
