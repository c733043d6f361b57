#pragma once

// The serialized question document: the content of a ".qst" file's "Contents" stream (version,
// last question number, background colour, item count, items) and the item record, which is also
// the whole "Contents" of an item image in the database. Field 16 of a non-Flash item is our
// object envelope: "VEZO", a 32-bit length of the rest, a 16-byte class id and tagged fields.
// Nothing here knows Qt; the item kinds read and write the envelope's fields.

#include "bank/archive/ArchiveStream.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char kCurrentFormatVersion[] = "v3.1";
inline constexpr const char kOldFormatVersion[] = "v1.0";
inline constexpr const char kQuestItemClass[] = "CQuestClientItem";
inline constexpr const char kFlashItemClass[] = "CFlashItem";

// A class id in its stored byte order (32-bit part, two 16-bit parts little-endian, eight bytes).
using ClassId = std::array<std::uint8_t, 16>;
ClassId makeClassId(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3,
                    const std::array<std::uint8_t, 8>& data4);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
std::string classIdText(const ClassId& id);

// Field tags of the envelope.
enum EnvelopeTag : std::uint16_t {
    kTagRichTextHtml = 1,  // UTF-8 rich text in Qt's HTML
    kTagPicturePng = 2,    // the picture as PNG
    kTagForeignBytes = 3,  // bytes of an object we cannot read
    // Inside a document, the one field of an object that an item image held in foreign form (not
    // our envelope); reading turns it back into that form.
    kTagForeignForm = 4,
};

struct EnvelopeField {
    std::uint16_t tag = 0;
    std::string bytes;
};
// The fields in order; throws CArchiveError when a field runs past the end.
std::vector<EnvelopeField> parseEnvelopeFields(const std::string& fields);
std::string joinEnvelopeFields(const std::vector<EnvelopeField>& fields);
// The first field with that tag.
std::optional<std::string> findEnvelopeField(const std::string& fields, std::uint16_t tag);

// Field 16 of a non-Flash item.
struct ObjectData {
    // Bytes that are not our envelope, kept as they stand (only an item image in the database
    // can hold them, since nothing tells where they end inside a document).
    bool foreignForm = false;
    ClassId classId{};
    std::string fields;  // envelope: the tagged fields; foreign form: the bytes
    bool operator==(const ObjectData& o) const
    {
        return foreignForm == o.foreignForm && classId == o.classId && fields == o.fields;
    }
};

struct QuestItemRecord {
    std::string noteText;
    std::string spareText;
    std::string answerKey;
    std::int32_t variantValue = 0;  // variantCount of a body, variantNumber of a variant
    std::int32_t questNum = 0;
    std::int32_t activation = 0;
    std::int32_t extras = 0;
    std::int32_t kind = 0;
    bool isFlash = false;
    std::string clipName;
    std::int32_t x = 10, y = -10;
    std::int32_t sizeCx = 0, sizeCy = 0;
    std::int32_t extentCx = 0, extentCy = 0;
    std::int32_t iconSizeCx = 0, iconSizeCy = 0;
    std::int32_t iconExtentCx = 0, iconExtentCy = 0;
    ObjectData object;  // non-Flash items only
};

struct QuestContent {
    std::string version = kCurrentFormatVersion;
    std::int32_t lastQuestNum = 0;
    std::uint32_t bgColor = 0xFFFFFF;  // 0x00BBGGRR
    std::vector<QuestItemRecord> items;
};

// The "Contents" of a ".qst" file, always in the current layout under "v3.1"; the item count is
// written also when it is 0.
std::string writeQuestContent(const QuestContent& content);
// The same under another version text; "v1.0" gives the old item layout (test fixtures).
std::string writeQuestContentAs(const QuestContent& content, const std::string& version);
// Reads a document; an empty stream is an empty document. The stored version text is kept in
// the result; "v1.0" reads the old item layout, any other text the current one. Throws
// CArchiveError on anything it does not accept, the foreign form of object data included.
QuestContent readQuestContent(const std::string& bytes);

// Field 16 alone: our envelope, or foreign bytes as they stand.
std::string writeObjectEnvelope(const ObjectData& object);
// The "Contents" of an item image: the record alone, current layout.
std::string writeItemImage(const QuestItemRecord& record);
// Reads an item image's "Contents"; object data that is not our envelope becomes the foreign form.
// Throws CArchiveError on a short or damaged record.
QuestItemRecord readItemImage(const std::string& bytes);
