/*
 * Generates synthetic question documents for the benchmark through the program's own items and
 * item writer. The constructor draws texts from fixed phrase tables with a seeded mt19937 and
 * turns each into a paragraph. It lays each text, and each signal picture, out once through a
 * client item, keeping the saved object data and sizes in a pool. makeNode then, for each
 * question, adds body, variant and optional hint items to one shared CDocQuest, lets the
 * document's layoutQuestion place them, and writes each as an item image into a row before
 * deleting the items again. Every random choice comes from rng_ in a fixed order, so one seed and
 * the same makeNode calls always give the same rows.
 */
#include "bench/QuestionDocs.h"

#include "bank/DocQuest.h"
#include "bank/QuestClientItem.h"
#include "bank/QuestObject.h"
#include "bank/archive/QuestArchive.h"
#include "platform/core/CompoundFile.h"

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace {

// ---- texts ----------------------------------------------------------------------------------

const char* const kLeads[] = {
    "Каков порядок действий локомотивной бригады",
    "Что обязан сделать машинист",
    "Какие действия должен выполнить помощник машиниста",
    "Как следует поступить дежурному по станции",
    "Каким образом производится проверка действия тормозов",
    "В каком случае машинисту разрешается продолжить движение",
    "С какой скоростью разрешается проследовать",
    "Кто даёт разрешение на отправление поезда",
};
// Situations, appended after a lead with a space to form the start of every ordinary body.
const char* const kSituations[] = {
    "при остановке поезда на перегоне из-за срабатывания автотормозов",
    "при проследовании проходного светофора с запрещающим показанием",
    "при следовании по неправильному пути двухпутного перегона",
    "при получении сообщения о неисправности пути на участке следования",
    "при приёме поезда на станцию по пригласительному сигналу",
    "при обнаружении искрения токоприёмника на подходе к нейтральной вставке",
    "при отказе устройств автоматической локомотивной сигнализации",
    "при выдаче предупреждения об ограничении скорости по месту работ",
    "при сцеплении локомотива с составом на станционном пути",
    "при нарушении целостности тормозной магистрали в хвостовой части поезда",
};
// Conditions, joined after ", " to two bodies in three, before the question mark.
const char* const kConditions[] = {
    "если связь с поездным диспетчером отсутствует",
    "если на соседнем пути находится встречный поезд",
    "если видимость сигналов менее ста метров из-за тумана",
    "если время стоянки превышает установленные нормы",
    "если поезд следует с подталкивающим локомотивом",
    "если в составе имеются вагоны с опасными грузами",
    "если давление в уравнительном резервуаре снизилось",
};
// Closing sentences, zero to two of them added after the question mark.
const char* const kDetails[] = {
    "Укажите правильный ответ в соответствии с действующими инструкциями.",
    "Ответ дайте с учётом требований Правил технической эксплуатации.",
    "Учитывайте, что поезд следует по участку с автоблокировкой.",
    "Примите во внимание сведения, переданные по радиосвязи.",
    "Порядок регистрации переговоров в журнале в ответе не учитывается.",
};
// Actions that begin every text variant.
const char* const kActions[] = {
    "Немедленно остановить поезд служебным торможением",
    "Применить экстренное торможение и подать сигнал общей тревоги",
    "Доложить поездному диспетчеру и ожидать его распоряжения",
    "Продолжить движение со скоростью не более 20 км/ч",
    "Проследовать с особой бдительностью, готовым остановиться",
    "Закрепить состав ручными тормозами и тормозными башмаками",
    "Осмотреть поезд и проверить плотность тормозной сети",
    "Выключить вспомогательные машины и опустить токоприёмник",
    "Запросить разрешение у дежурного по станции",
    "Оградить место препятствия сигналами остановки",
    "Действовать по указанию машиниста-инструктора",
    "Произвести сокращённое опробование автотормозов",
};
// Endings appended straight after an action; the empty first entry lets a variant be the bare
// action, and each other entry carries its own leading comma or space.
const char* const kManners[] = {
    "",
    ", после чего сделать запись в журнале формы ТУ-152",
    ", не дожидаясь дополнительного указания",
    " и сообщить машинистам вслед идущих поездов",
    " на расстоянии не менее 50 м от места препятствия",
    " в течение времени, установленного местной инструкцией",
};
// Leads used only for picture questions, whose variants are signal pictures instead of texts.
const char* const kPictureLeads[] = {
    "Какое показание светофора разрешает движение с установленной скоростью",
    "Какое показание входного светофора требует проследовать его со скоростью не более 40 км/ч",
    "Какое показание светофора требует остановиться",
    "Какое показание проходного светофора предупреждает, что следующий светофор закрыт",
};
// One hint item is made from each of these.
const char* const kHints[] = {
    "Вспомните раздел инструкции о действиях в нестандартных ситуациях.",
    "Обратите внимание на показание следующего светофора.",
    "Порядок действий зависит от вида автоблокировки на участке.",
};

// The array size N is deduced from the table, so every entry can be picked. Each call consumes
// exactly one draw, which is why the order of calls fixes the output for a seed.
template <std::size_t N>
QString pick(const char* const (&list)[N], std::mt19937& rng)
{
    // The tables hold Cyrillic UTF-8 literals, so they are decoded as UTF-8.
    return QString::fromUtf8(list[rng() % N]);
}

// A text as typed in the editor: its lines broken at about the width a line is typed to.
QString paragraphHtml(const QString& text, int lineChars)
{
    // Greedy wrapping: words are added to the current line until the next one would pass
    // lineChars, and then a <br /> starts a new line. A word longer than lineChars stands alone on
    // its line and is never split.
    QString html;
    int line = 0;
    // Splitting on single spaces with SkipEmptyParts collapses runs of spaces, so an empty text
    // gives an empty paragraph.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Example with lineChars 10 and "abc defgh ij": after "abc" line is 3; "defgh" fits
        // (3+1+5=9), so line becomes 9; "ij" would make 12, so a break comes first and line
        // restarts at 2.
        if (line > 0 && line + 1 + word.size() > lineChars) {
            html += QStringLiteral("<br />");
            line = 0;
        } else if (line > 0) {
            html += QLatin1Char(' ');
            ++line;
        }
        // Each word is escaped, but line counts its unescaped length, so widths follow the visible
        // text.
        html += word.toHtmlEscaped();
        line += static_cast<int>(word.size());
    }
    return QStringLiteral("<p>") + html + QStringLiteral("</p>");
}

// ---- pool -----------------------------------------------------------------------------------

struct PoolObject {
    // The object's saved form, copied into every record written for an item that uses it.
    ObjectData data;
    // Copied into the item's contentSize, so the document can lay out items that carry no object
    // of their own.
    QuestSize size;
    // Copied into the item's contentExtent, alongside size.
    QuestSize extent;
};

// The client item takes ownership of the object and derives its size and extent from it. Only
// copies of the saved data and sizes leave the function, and the item and object are destroyed at
// return.
PoolObject fromObject(std::unique_ptr<CQuestObject> object)
{
    CQuestClientItem item;
    item.setObject(std::move(object));
    item.refreshExtent();  // the size as the editor takes it from a new object
    // The object is saved after refreshExtent, so the pool holds the state the sizes were taken
    // from.
    return {item.object()->save(), item.contentSize, item.contentExtent};
}

PoolObject richText(const QString& html)
{
    // A rich-text object of the class id richTextClassId returns, filled with the paragraph's HTML
    // below.
    auto text = std::make_unique<CRichTextObject>(richTextClassId());
    text->setHtml(html);
    return fromObject(std::move(text));
}

// A signal head of three lamps, some lit.
PoolObject signalPicture(int combination)
{
    // The lamp colour index is (combination + lamp) % 4. For combination 5 (bits 101), lamps 0 and
    // 2 are lit, with colours 5%4=1 and 7%4=3; lamp 1 stays dark grey.
    static const QColor lit[] = {QColor(40, 200, 60), QColor(250, 210, 40), QColor(230, 40, 40), QColor(235, 235, 255)};
    // A 96 by 200 image with a light background, on which the dark rounded head is drawn.
    QImage image(96, 200, QImage::Format_RGB32);
    image.fill(QColor(200, 210, 220));
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(30, 30, 30));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(16, 8, 64, 184), 24, 24);
        for (int lamp = 0; lamp < 3; ++lamp) {
            // Bit lamp of combination decides whether that lamp is lit.
            const bool on = (combination >> lamp) & 1;
            p.setBrush(on ? lit[(combination + lamp) % 4] : QColor(70, 70, 70));
            // The lamps are centred at y 40, 100 and 160, each with a radius of 22.
            p.drawEllipse(QPointF(48, 40 + lamp * 60), 22, 22);
        }
    }
    auto picture = std::make_unique<CPictureObject>();
    picture->setImage(image);
    return fromObject(std::move(picture));
}

}  // namespace

struct QuestionDocMaker::Pool {
    std::unique_ptr<QGuiApplication> app;  // first in, last out: the objects lay out on it
    // Pools drawn from by index: bodies and variants by rng, pictures by question and variant
    // number, pictureBodies and hints by rng.
    std::vector<PoolObject> bodies, pictureBodies, variants, pictures, hints;
    std::unique_ptr<CDocQuest> doc;  // the document whose layout places each question's items
};

// Builds every pool before any node is made, so makeNode only copies pooled data and draws from
// rng_.
QuestionDocMaker::QuestionDocMaker(std::uint32_t seed) : pool_(std::make_unique<Pool>()), rng_(seed)
{
    // A GUI application is made only when the process has none. It is kept in the pool so it
    // outlives the objects laid out on it.
    if (!QCoreApplication::instance()) {
        // A platform already chosen in the environment is kept; otherwise the offscreen one lets
        // this run without a display.
        if (!std::getenv("QT_QPA_PLATFORM"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QGuiApplication keeps references to argc and argv for its whole life, so they are static
        // rather than locals of the constructor.
        static int argc = 1;
        static char name[] = "vez_bench";
        static char* argv[] = {name, nullptr};
        pool_->app = std::make_unique<QGuiApplication>(argc, argv);
    } else if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        throw std::runtime_error("question documents need a GUI application to lay their texts out");
    }
    std::mt19937& rng = rng_;
    // bodies of one to three sentences, 150 to 500 characters; variants of one line or two
    for (int i = 0; i < 400; ++i) {
        QString text = pick(kLeads, rng) + QLatin1Char(' ') + pick(kSituations, rng);
        // True for two of every three draws, adding a condition.
        if (rng() % 3 != 0)
            text += QStringLiteral(", ") + pick(kConditions, rng);
        text += QLatin1Char('?');
        // Appends 0, 1 or 2 closing sentences.
        for (unsigned k = rng() % 3; k > 0; --k)
            text += QLatin1Char(' ') + pick(kDetails, rng);
        // Each body is wrapped at a width drawn from 70 to 89 characters.
        pool_->bodies.push_back(richText(paragraphHtml(text, 70 + static_cast<int>(rng() % 20))));
    }
    // 40 picture-question bodies, each a single picture lead wrapped at 70.
    for (int i = 0; i < 40; ++i)
        pool_->pictureBodies.push_back(
            richText(paragraphHtml(pick(kPictureLeads, rng) + QLatin1Char('?'), 70)));
    // 1200 variants of an action and an ending, wrapped at 60 to 79 characters.
    for (int i = 0; i < 1200; ++i)
        pool_->variants.push_back(richText(paragraphHtml(pick(kActions, rng) + pick(kManners, rng) + QLatin1Char('.'),
                                                         60 + static_cast<int>(rng() % 20))));
    // Combinations 1 to 7 are every non-empty pattern of the three lamp bits, giving seven
    // pictures; the all-dark 0 is left out.
    for (int c = 1; c < 8; ++c)
        pool_->pictures.push_back(signalPicture(c));
    // One hint item for each of the three hint texts, in table order.
    for (const char* hint : kHints)
        pool_->hints.push_back(richText(paragraphHtml(QString::fromUtf8(hint), 70)));
    // The shared document is made last, after the application exists.
    pool_->doc = std::make_unique<CDocQuest>();
}

// Releases the document and then the application before the rest of the pool, so the application
// is the last of the two to go.
QuestionDocMaker::~QuestionDocMaker()
{
    if (pool_) {
        pool_->doc.reset();
        pool_->app.reset();
    }
}

// Appends one row per item for questions 1 to questions; with questions at 0 or less, nothing is
// appended. Items are added to the shared document for one question at a time and removed again
// afterwards, so the document holds only the current question's items when it lays them out.
void QuestionDocMaker::makeNode(int questions, std::vector<BenchItemRow>& rows)
{
    Pool& pool = *pool_;
    CDocQuest& doc = *pool.doc;
    std::mt19937& rng = rng_;
    for (int q = 1; q <= questions; ++q) {
        // one in eight asks for a signal aspect among pictures, laid in a row; one in four has a hint
        const bool pictures = rng() % 8 == 0;
        // One question in four on average also gets a hint item.
        const bool hint = rng() % 4 == 0;
        // Picture questions get 3 or 4 variants; the others get 3, 4 or 5.
        const int variantCount = pictures ? 3 + static_cast<int>(rng() % 2) : 3 + static_cast<int>(rng() % 3);
        // The right variant is one of 1 to variantCount; for 4 variants and a draw of 6, it is 1 +
        // 6%4 = 3.
        const int right = 1 + static_cast<int>(rng() % variantCount);
        // Pairs each added item with the pool entry whose saved object data goes into its record.
        std::vector<std::pair<CQuestClientItem*, const PoolObject*>> items;
        // Makes an item of the given kind for the current question and copies the pooled sizes
        // into it. The document takes ownership through addItem, and the pointer addItem returns
        // is kept for writing and deleting.
        auto add = [&](int kind, const PoolObject& object) {
            auto item = std::make_unique<CQuestClientItem>(&doc);
            item->questNum = q;
            item->kind = kind;
            item->contentSize = object.size;
            item->contentExtent = object.extent;
            items.emplace_back(doc.addItem(std::move(item)), &object);
            return items.back().first;
        };
        // Picture questions draw their body from the picture leads; the others draw from the
        // ordinary bodies.
        const auto& bodies = pictures ? pool.pictureBodies : pool.bodies;
        CQuestClientItem* body = add(0, bodies[rng() % bodies.size()]);
        body->variantCount = variantCount;
        // The right variant's number is stored on the body as a decimal string, for example "3".
        body->answerKey = std::to_string(right);
        // Extras is set to 2 when the question has a hint and to 0 otherwise.
        body->extras = hint ? 2 : 0;
        for (int v = 1; v <= variantCount; ++v) {
            // Picture variants take consecutive pictures without a draw: for q=3 with three
            // variants, indices 4, 5 and 6 of the seven. Text variants each use one rng draw.
            const PoolObject& object = pictures ? pool.pictures[(q + v) % pool.pictures.size()]
                                                : pool.variants[rng() % pool.variants.size()];
            CQuestClientItem* variant = add(1, object);
            variant->setVariantNumber(v);
            // side by side or one below the other, as the layout keeps them
            variant->position = pictures ? QuestPoint{v * 130, -400} : QuestPoint{doc.marginX, -300 - 100 * v};
            if (pictures)
                variant->activation = 2;  // a double click shows the picture large
        }
        // The hint is added after the variants, so its row follows theirs.
        if (hint)
            add(3, pool.hints[rng() % pool.hints.size()]);
        // The layout runs only after every item of the question is in the document.
        doc.layoutQuestion(q, doc.marginX, doc.stepY);
        // Items are written in the order added: body, variants, then the hint.
        for (auto& [item, object] : items) {
            QuestItemRecord record = item->toRecord();
            // These items were never given an object, so the record's object comes from the pool
            // entry they were sized from.
            record.object = object->data;
            BenchItemRow row;
            row.questNum = q;
            // A failed write stops the run with an exception; rows appended for earlier items and
            // questions stay in rows.
            if (!compound::writeContents(writeItemImage(record), row.image))
                throw std::runtime_error("an item image could not be written");
            rows.push_back(std::move(row));
        }
        // The question's items are removed newest first, leaving the document empty for the next
        // question.
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            doc.deleteItem(it->first);
    }
}
