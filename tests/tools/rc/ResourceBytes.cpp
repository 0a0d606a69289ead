// Builds and reads resource bytes for the compiler's tests (see ResourceBytes.h).
#include "tests/tools/rc/ResourceBytes.h"

#include <gtest/gtest.h>

namespace rc_testing {
namespace {

constexpr uint32_t kSetFont = 0x40;  // DS_SETFONT

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    uint8_t B()
    {
        if (at_ >= bytes_.size()) {
            ADD_FAILURE() << "template ends early at " << at_;
            return 0;
        }
        return bytes_[at_++];
    }
    uint16_t W() { return static_cast<uint16_t>(B() | (B() << 8)); }
    uint32_t D() { return W() | (static_cast<uint32_t>(W()) << 16); }
    int16_t S() { return static_cast<int16_t>(W()); }
    std::u16string Str()
    {
        std::u16string s;
        for (uint16_t c = W(); c != 0; c = W())
            s += static_cast<char16_t>(c);
        return s;
    }
    NameField Name()
    {
        NameField field;
        uint16_t first = W();
        if (first == 0xFFFF) {
            field.isOrdinal = true;
            field.ordinal = W();
        } else if (first != 0) {
            field.name = static_cast<char16_t>(first) + Str();
        }
        return field;
    }
    void AlignDword()
    {
        while (at_ % 4 != 0)
            B();
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

}  // namespace

Dialog ReadDialog(const std::vector<uint8_t>& bytes)
{
    Reader in(bytes);
    Dialog d;
    EXPECT_EQ(in.W(), 1);       // version
    EXPECT_EQ(in.W(), 0xFFFF);  // signature of the extended template
    d.helpId = in.D();
    d.exStyle = in.D();
    d.style = in.D();
    uint16_t count = in.W();
    d.x = in.S();
    d.y = in.S();
    d.cx = in.S();
    d.cy = in.S();
    d.menu = in.Name();
    d.windowClass = in.Name();
    d.caption = in.Str();
    if (d.style & kSetFont) {
        d.points = in.W();
        d.weight = in.W();
        d.italic = in.B();
        d.charset = in.B();
        d.face = in.Str();
    }
    for (uint16_t i = 0; i < count; ++i) {
        in.AlignDword();
        DialogItem item;
        item.helpId = in.D();
        item.exStyle = in.D();
        item.style = in.D();
        item.x = in.S();
        item.y = in.S();
        item.cx = in.S();
        item.cy = in.S();
        item.id = in.D();
        item.windowClass = in.Name();
        item.text = in.Name();
        EXPECT_EQ(in.W(), 0);  // no creation data
        d.items.push_back(item);
    }
    EXPECT_TRUE(in.AtEnd());
    return d;
}

std::vector<uint8_t> IconFile(const std::vector<std::vector<uint8_t>>& images)
{
    Bytes file;
    file.W(0).W(1).W(static_cast<uint16_t>(images.size()));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        uint8_t size = static_cast<uint8_t>(16 * (i + 1));
        file.B(size).B(size).B(0).B(0).W(1).W(32).D(static_cast<uint32_t>(images[i].size()));
        file.D(offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const std::vector<uint8_t>& image : images)
        file.v.insert(file.v.end(), image.begin(), image.end());
    return file.v;
}

const rc::CompiledResource* FindResource(const std::vector<rc::CompiledResource>& resources,
                                         uint16_t type, const rc::ResourceId& name)
{
    for (const rc::CompiledResource& r : resources)
        if (r.type == rc::ResourceId{true, type, {}} && r.name == name)
            return &r;
    ADD_FAILURE() << "no resource of type " << type << " named "
                  << (name.isOrdinal ? std::to_string(name.ordinal) : name.name);
    return nullptr;
}

}  // namespace rc_testing
