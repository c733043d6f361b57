#include "data/Session.h"

#include "data/SettingsStore.h"

int CSession::getAttemptCount(int ticketId, int pupilId)
{
    const std::string key = dailyCounterKey(pupilId, ticketId);
    if (!hasKey(key))
        setKeyString("0", key);
    return getKeyInt(key);
}

int CSession::setAttemptCount(int ticketId, int pupilId, int count)
{
    return setKeyInt(count, dailyCounterKey(pupilId, ticketId));
}
