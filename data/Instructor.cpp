/*
 * Implements the instructor facade's single object, which owns the open ticket, speciality,
 * section node and report through unique_ptrs. Each open or create call frees the object held
 * before and then allocates its replacement with nothrow new. Any later call on an object that is
 * not held returns RC_NOT_LOADED. Opening or creating a ticket also replaces the speciality with
 * the ticket's own and loads it. Kit, assessment and session calls go straight to their owners'
 * static or free functions and leave the held objects untouched.
 */
#include "data/Instructor.h"

#include "data/Assesment.h"
#include "data/Card.h"
#include "data/DataHooks.h"
#include "data/Kit.h"
#include "data/ResultCode.h"
#include "data/Report.h"
#include "data/Section.h"
#include "data/Session.h"
#include "data/Speciality.h"

#include <new>

namespace {

// Ticket and node types of loadSectionList.
constexpr int kSimulatorNodes = 2;
constexpr int kOrdinaryNodes = 3;

}  // namespace

CInstructor& CInstructor::getInstance()
{
    static CInstructor instance;
    return instance;
}

CInstructor::CInstructor() = default;

// Releases the ticket first, then the speciality, report and section. The members' own destruction
// would run in reverse declaration order instead, with the section first.
CInstructor::~CInstructor()
{
    ticket_.reset();
    speciality_.reset();
    report_.reset();
    section_.reset();
}

int CInstructor::openCard(int ticketId)
{
    // Resetting before allocating means a failed allocation leaves no ticket open at all, not the
    // previous one.
    ticket_.reset();
    ticket_.reset(new (std::nothrow) CCard);
    if (!ticket_)
        return RC_NO_MEMORY;
    // setId's result is kept as the return value, but the header is still read and the speciality
    // still replaced when setId failed.
    const int rc = ticket_->setId(ticketId);
    CBiletRec header;
    ticket_->getInfo(header);
    speciality_.reset();
    speciality_.reset(new (std::nothrow) CJTSpeciality(header.spec_id));
    // The speciality's load result is not reported, and a failed speciality allocation leaves the
    // return value unaffected.
    if (speciality_)
        speciality_->load();
    return rc;
}

int CInstructor::getCardEditState() const
{
    return ticket_ ? ticket_->getEditState() : kCardEmpty;
}

void CInstructor::setCardEditState(int state)
{
    if (ticket_)
        ticket_->setEditState(state);
}

int CInstructor::createCard(const std::string& name, int specId, bool simulator)
{
    ticket_.reset();
    ticket_.reset(new (std::nothrow) CCard);
    if (!ticket_)
        return RC_NO_MEMORY;
    // By this point the previous ticket is already gone, so returning here leaves an empty new
    // ticket open.
    if (specId == 0) {
        CUserRec student;
        if (dataHooks().getStudentData(student) != RC_OK)
            return RC_NOT_LOADED;
        specId = static_cast<int>(student.kod_spec);
    }
    CBiletRec rec;
    rec.card_name = name;
    rec.simulator = simulator;
    rec.spec_id = specId;
    const int rc = ticket_->create(rec);
    speciality_.reset();
    speciality_.reset(new (std::nothrow) CJTSpeciality(specId));
    if (speciality_)
        speciality_->load();
    return rc;
}

int CInstructor::getCardInfo(CBiletRec& out)
{
    if (!ticket_)
        return RC_NOT_LOADED;
    return ticket_->getInfo(out);
}

bool CInstructor::mayStoreBank() const
{
    // An instructor may always store. Otherwise storing is allowed only while the data hooks can
    // supply a signed-in student's record.
    if (loggedIn)
        return true;
    // a signed-in student stores only the fast ticket he assembles
    CUserRec student;
    return dataHooks().getStudentData(student) == RC_OK;
}

int CInstructor::saveCard(const CBiletSaveRec& data)
{
    if (!ticket_)
        return RC_NOT_LOADED;
    if (!mayStoreBank())
        return RC_NOT_ALLOWED;
    return ticket_->save(data);
}

int CInstructor::loadCardSections(std::vector<CRazdelRec>& out)
{
    if (!ticket_)
        return RC_NOT_LOADED;
    const int rc = ticket_->getSectionInfos(out);
    // A database or connection failure prompts the hooks to check the link before the code is
    // passed back.
    if (rc == RC_DB_ERROR || rc == RC_NO_CONNECTION)
        dataHooks().checkDbConnection(false);
    return rc;
}

int CInstructor::loadCardSectionInfo(std::vector<CRandomSetRec>& out)
{
    if (!ticket_)
        return RC_NOT_LOADED;
    return ticket_->getRandomSetInfos(out);
}

int CInstructor::deleteCard()
{
    if (!ticket_)
        return RC_NOT_LOADED;
    CBiletRec header;
    ticket_->getInfo(header);
    // The open ticket is cleared only after its row is deleted, so on failure it stays as it was.
    if (deleteBilet(header.id) != RC_OK)
        return RC_NOT_LOADED;
    ticket_->clearAll();
    return RC_OK;
}

bool CInstructor::isCardNameFree(const std::string& name, int specId)
{
    return isBiletNameFree(name, specId);
}

int CInstructor::loadSections(std::vector<CRazdelRec>& out)
{
    if (!ticket_)
        return RC_NOT_LOADED;
    CBiletRec header;
    const int rc = ticket_->getInfo(header);
    if (rc != RC_OK)
        return rc;
    // A simulator ticket lists type 2 nodes; any other ticket lists type 3 nodes.
    return loadSectionList(header.simulator ? kSimulatorNodes : kOrdinaryNodes, out);
}

int CInstructor::createKit(const std::string& name)
{
    CCardSet kit;
    // Any failure to create is folded into a returned id of 0.
    if (kit.create(name) != RC_OK)
        return 0;
    CKitRec rec;
    kit.getInfo(rec);
    return rec.kit_id;
}

int CInstructor::renameKit(int kitId, const std::string& name)
{
    return CCardSet::rename(kitId, name);
}

int CInstructor::deleteKit(int kitId)
{
    return CCardSet::remove(kitId);
}

int CInstructor::markKit(int kitId, bool marked)
{
    return CCardSet::setMarked(kitId, marked);
}

int CInstructor::setKitMember(int kitId, int ticketId, bool add)
{
    return CCardSet::setMember(kitId, ticketId, add);
}

int CInstructor::openSection(int nodeId)
{
    section_.reset();
    section_.reset(new (std::nothrow) CSection);
    if (!section_)
        return RC_NO_MEMORY;
    return section_->load(nodeId);
}

int CInstructor::getSectionInfo(CRazdelRec& out)
{
    if (!section_)
        return RC_NOT_LOADED;
    return section_->getInfo(out);
}

int CInstructor::saveSection(const CRazdelRec& rec)
{
    if (!section_)
        return RC_NOT_LOADED;
    return section_->save(rec);
}

int CInstructor::saveQuestionCount(int nodeId, int count)
{
    if (!loggedIn)
        return RC_NOT_ALLOWED;
    return updateSectionQuestionCount(nodeId, count);
}

int CInstructor::openSpeciality(int kod)
{
    speciality_.reset();
    speciality_.reset(new (std::nothrow) CJTSpeciality(kod));
    if (!speciality_)
        return RC_NOT_LOADED;
    return speciality_->load();
}

int CInstructor::getSpecialityInfo(CSpecRec& out)
{
    if (!speciality_)
        return RC_NOT_LOADED;
    return speciality_->getData(out);
}

int CInstructor::saveSpeciality(const CSpecRec& rec)
{
    // The row is written before the open speciality is updated, so a failed write leaves the held
    // copy unchanged.
    if (!speciality_ || updateSpeciality(rec) != RC_OK)
        return RC_NOT_LOADED;
    return speciality_->setData(rec);
}

CReport* CInstructor::getReport()
{
    // A failed allocation is tried again on the next call.
    if (!report_)
        report_.reset(new (std::nothrow) CReport);
    return report_.get();
}

int CInstructor::deleteAssesment(int kontrId)
{
    return CAssesment::markDeleted(kontrId);
}

int CInstructor::deletePupilSessions(int pupilId)
{
    // The global scope qualifier calls the free function of the same name rather than this member.
    return ::deletePupilSessions(pupilId);
}
