/*
 * Turns question documents and single item images into bytes and back, using CArchiveWriter and
 * CArchiveReader. writeQuestContentAs writes a header and then a class tag and a record for each
 * item; readQuestContent reads the same steps back, checks the item count against the bytes left,
 * and checks that each tag agrees with its record's Flash flag. Records have two layouts, chosen
 * by the version text: the old one puts the object envelope first, and the current one puts it
 * last and only for non-Flash items. The envelope helpers also carry foreign object bytes: as the
 * bare rest of an item image, or wrapped as one kTagForeignForm field inside a document.
 */
#include "bank/archive/QuestArchive.h"

#include <cstdio>

namespace {

constexpr char kEnvelopeMagic[] = "VEZO";
constexpr std::size_t kMagicBytes = 4;
// Fewest bytes one item of a document can take: its tag, three empty texts and five numbers.
constexpr std::size_t kMinItemBytes = 2 + 3 + 5 * 4;

// wholeStream: the object's data is the rest of its stream (an item image), so foreign bytes may
// stand there as they are. Inside a document nothing would tell where they end: they go into an
// envelope as its one foreign-form field, which reading turns back into the foreign form.
void writeEnvelope(CArchiveWriter& w, const ObjectData& object, bool wholeStream)
{
    // The foreign bytes go out bare, with no magic and no length, so they can only be read back by
    // taking everything that is left in the stream.
    if (object.foreignForm && wholeStream) {
        w.writeBytes(object.fields);
        return;
    }
    // Wrapping the foreign bytes in a one-field list lets the envelope's length mark where they
    // end; the stored classId is written as it stands.
    const std::string fields =
        object.foreignForm ? joinEnvelopeFields({EnvelopeField{kTagForeignForm, object.fields}}) : object.fields;
    w.writeBytes(std::string(kEnvelopeMagic, kMagicBytes));
    // The length field counts the 16-byte class id as well as the fields, so 20 bytes of fields
    // give 36; the check keeps 16 + size within 32 bits.
    if (fields.size() > 0xFFFFFFFFu - 16)
        throw CArchiveError("object too large");
    w.writeUInt32(static_cast<std::uint32_t>(16 + fields.size()));
    w.writeBytes(std::string(reinterpret_cast<const char*>(object.classId.data()), object.classId.size()));
    w.writeBytes(fields);
}

ObjectData readEnvelope(CArchiveReader& r)
{
    if (r.readBytes(kMagicBytes) != std::string(kEnvelopeMagic, kMagicBytes))
        throw CArchiveError("object data is not ours");
    const std::uint32_t length = r.readUInt32();
    // A length below 16 cannot even hold the class id. Comparing it with left() rejects a length
    // beyond the stream before anything is read.
    if (length < 16 || length > r.left())
        throw CArchiveError("object length beyond the stream");
    ObjectData object;
    const std::string id = r.readBytes(16);
    for (std::size_t i = 0; i < 16; ++i)
        object.classId[i] = static_cast<std::uint8_t>(id[i]);
    object.fields = r.readBytes(length - 16);
    std::vector<EnvelopeField> fields = parseEnvelopeFields(object.fields);  // refuses a damaged list
    // Exactly one field, tagged kTagForeignForm, undoes the wrapping done in writeEnvelope: the
    // flag is set and fields becomes that field's bytes. Any envelope whose single field carries
    // that tag is read this way.
    if (fields.size() == 1 && fields.front().tag == kTagForeignForm) {
        object.foreignForm = true;
        object.fields = std::move(fields.front().bytes);
    }
    return object;
}

// The order of these fields is the format itself; readRoleFields must read them in exactly this
// order.
void writeRoleFields(CArchiveWriter& w, const QuestItemRecord& it)
{
    w.writeText(it.noteText);
    w.writeText(it.spareText);
    w.writeText(it.answerKey);
    w.writeInt32(it.variantValue);
    w.writeInt32(it.questNum);
    w.writeInt32(it.activation);
    w.writeInt32(it.extras);
    w.writeInt32(it.kind);
}

void readRoleFields(CArchiveReader& r, QuestItemRecord& it)
{
    it.noteText = r.readText();
    it.spareText = r.readText();
    it.answerKey = r.readText();
    it.variantValue = r.readInt32();
    it.questNum = r.readInt32();
    it.activation = r.readInt32();
    it.extras = r.readInt32();
    it.kind = r.readInt32();
}

void writeGeometry(CArchiveWriter& w, const QuestItemRecord& it)
{
    for (std::int32_t v : {it.x, it.y, it.sizeCx, it.sizeCy, it.extentCx, it.extentCy, it.iconSizeCx,
                           it.iconSizeCy, it.iconExtentCx, it.iconExtentCy})
        w.writeInt32(v);
}

void readGeometry(CArchiveReader& r, QuestItemRecord& it)
{
    // Pointers, visited in the same order that writeGeometry wrote the values, so each field gets
    // its own number.
    for (std::int32_t* v : {&it.x, &it.y, &it.sizeCx, &it.sizeCy, &it.extentCx, &it.extentCy, &it.iconSizeCx,
                            &it.iconSizeCy, &it.iconExtentCx, &it.iconExtentCy})
        *v = r.readInt32();
}

void writeRecord(CArchiveWriter& w, const QuestItemRecord& it, bool oldLayout, bool wholeStream)
{
    // The old layout has no Flash flag and no clip name, so it cannot hold a Flash item. Its
    // envelope always comes first, and foreign bytes are wrapped because wholeStream is false.
    if (oldLayout) {
        if (it.isFlash)
            throw CArchiveError("the old layout has no Flash items");
        writeEnvelope(w, it.object, false);
        writeRoleFields(w, it);
        writeGeometry(w, it);
        return;
    }
    // Current layout: role fields, the Flash flag as 0 or 1, the clip name, the geometry, and last
    // the envelope, which a Flash item does not have.
    writeRoleFields(w, it);
    w.writeInt32(it.isFlash ? 1 : 0);
    w.writeText(it.clipName);
    writeGeometry(w, it);
    if (!it.isFlash)
        writeEnvelope(w, it.object, wholeStream);
}

// wholeStream: the record is the stream's only content (an item image), so object data that is
// not ours can be kept as the rest of the stream.
QuestItemRecord readRecord(CArchiveReader& r, bool oldLayout, bool wholeStream)
{
    QuestItemRecord it;
    // An old-layout record always has an envelope, and its isFlash stays false.
    if (oldLayout) {
        it.object = readEnvelope(r);
        readRoleFields(r, it);
        readGeometry(r, it);
        return it;
    }
    readRoleFields(r, it);
    // Any non-zero value counts as Flash.
    it.isFlash = r.readInt32() != 0;
    it.clipName = r.readText();
    readGeometry(r, it);
    if (it.isFlash)
        return it;
    // Only in an item image: when at least four bytes remain and they are not the magic,
    // everything left becomes the foreign form. Otherwise readEnvelope decides.
    if (wholeStream && r.left() >= kMagicBytes && r.peekBytes(kMagicBytes) != std::string(kEnvelopeMagic, kMagicBytes)) {
        it.object.foreignForm = true;
        it.object.fields = r.readBytes(r.left());
        return it;
    }
    it.object = readEnvelope(r);
    return it;
}

}  // namespace

ClassId makeClassId(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3,
                    const std::array<std::uint8_t, 8>& data4)
{
    ClassId id{};
    // Little-endian: data1 0x11223344 becomes bytes 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        id[i] = static_cast<std::uint8_t>(data1 >> (8 * i));
    id[4] = static_cast<std::uint8_t>(data2);
    id[5] = static_cast<std::uint8_t>(data2 >> 8);
    id[6] = static_cast<std::uint8_t>(data3);
    id[7] = static_cast<std::uint8_t>(data3 >> 8);
    for (int i = 0; i < 8; ++i)
        id[8 + i] = data4[i];
    return id;
}

std::string classIdText(const ClassId& id)
{
    // id[3] is made unsigned before the 24-bit shift, so its top bit cannot land in the sign of an
    // int.
    const unsigned d1 = id[0] | (id[1] << 8) | (id[2] << 16) | (unsigned(id[3]) << 24);
    const unsigned d2 = id[4] | (id[5] << 8);
    const unsigned d3 = id[6] | (id[7] << 8);
    // The braced text is 38 characters, and the terminator brings it to 39.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", d1, d2, d3, id[8], id[9],
                  id[10], id[11], id[12], id[13], id[14], id[15]);
    return buf;
}

std::vector<EnvelopeField> parseEnvelopeFields(const std::string& fields)
{
    std::vector<EnvelopeField> out;
    CArchiveReader r(fields);
    // Each field is a 16-bit tag, a 32-bit length and that many bytes; readBytes throws when the
    // length runs past the end. Empty input gives an empty list.
    while (!r.atEnd()) {
        EnvelopeField f;
        f.tag = r.readUInt16();
        const std::uint32_t n = r.readUInt32();
        f.bytes = r.readBytes(n);
        out.push_back(std::move(f));
    }
    return out;
}

std::string joinEnvelopeFields(const std::vector<EnvelopeField>& fields)
{
    CArchiveWriter w;
    for (const EnvelopeField& f : fields) {
        w.writeUInt16(f.tag);
        w.writeUInt32(static_cast<std::uint32_t>(f.bytes.size()));
        w.writeBytes(f.bytes);
    }
    return w.take();
}

std::optional<std::string> findEnvelopeField(const std::string& fields, std::uint16_t tag)
{
    // A damaged list gives nullopt, exactly like a missing tag.
    try {
        for (EnvelopeField& f : parseEnvelopeFields(fields))
            if (f.tag == tag)
                return std::move(f.bytes);
    } catch (const CArchiveError&) {
    }
    return std::nullopt;
}

std::string writeQuestContent(const QuestContent& content)
{
    return writeQuestContentAs(content, kCurrentFormatVersion);
}

std::string writeQuestContentAs(const QuestContent& content, const std::string& version)
{
    // Only the exact text "v1.0" picks the old layout; any other text, even an unknown one, is
    // written in the current layout.
    const bool oldLayout = version == kOldFormatVersion;
    CArchiveWriter w;
    w.writeText(version);
    w.writeInt32(content.lastQuestNum);
    w.writeUInt32(content.bgColor);
    w.writeUInt32(static_cast<std::uint32_t>(content.items.size()));
    for (const QuestItemRecord& it : content.items) {
        // The first item of each class writes the class out in full; every later item of that
        // class writes a 2-byte index.
        w.writeObjectTag(it.isFlash ? kFlashItemClass : kQuestItemClass);
        writeRecord(w, it, oldLayout, false);
    }
    return w.take();
}

QuestContent readQuestContent(const std::string& bytes)
{
    QuestContent content;
    // Empty input gives the defaults: version "v3.1", a white background, no items.
    if (bytes.empty())
        return content;
    CArchiveReader r(bytes);
    content.version = r.readText();
    content.lastQuestNum = r.readInt32();
    content.bgColor = r.readUInt32();
    const std::uint32_t count = r.readUInt32();
    // Checked before any item is read. With 100 bytes left, 100 / 25 = 4, so a count above 4 is
    // refused.
    if (count > r.left() / kMinItemBytes)
        throw CArchiveError("item count beyond the stream");
    const bool oldLayout = content.version == kOldFormatVersion;
    const std::vector<std::string> classes{kQuestItemClass, kFlashItemClass};
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string cls = r.readObjectTag(classes);
        // wholeStream is false here, so foreign object data inside a document is accepted only
        // when it was wrapped; bare foreign bytes reach readEnvelope and are refused.
        QuestItemRecord it = readRecord(r, oldLayout, false);
        // The class tag and the stored flag must both say Flash or both say non-Flash.
        if (it.isFlash != (cls == kFlashItemClass))
            throw CArchiveError("item class and Flash flag disagree");
        content.items.push_back(std::move(it));
    }
    return content;
}

std::string writeObjectEnvelope(const ObjectData& object)
{
    CArchiveWriter w;
    // wholeStream is true, so foreign bytes come out bare, exactly as readRecord takes them from
    // the end of an item image.
    writeEnvelope(w, object, true);
    return w.take();
}

std::string writeItemImage(const QuestItemRecord& record)
{
    CArchiveWriter w;
    writeRecord(w, record, false, true);
    return w.take();
}

QuestItemRecord readItemImage(const std::string& bytes)
{
    CArchiveReader r(bytes);
    QuestItemRecord it = readRecord(r, false, true);
    // An item image is one record and nothing more, so leftover bytes, such as anything after a
    // Flash record, are refused.
    if (!r.atEnd())
        throw CArchiveError("bytes after the item record");
    return it;
}
