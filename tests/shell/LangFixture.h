#pragma once

// Tests of the language layer: the built libraries of the program folder, put back to none after
// every test together with the program-wide values.

#include "platform/core/Globals.h"
#include "platform/qt/ResourceLibrary.h"
#include "shell/LangLibrary.h"

#include <gtest/gtest.h>

#include <QString>

inline QString builtLibrary(const QString& name)
{
    return QStringLiteral(VEZ_BIN_DIR "/") + name;
}

class LangTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        resourceSearch().reset();
        resetAppGlobals();
    }
    // A built language library ("rus", "eng", "lat") in use, and the resource library.
    void useLanguage(const char* name)
    {
        ASSERT_TRUE(loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/vez%1.lng").arg(QLatin1String(name)))));
        resourceSearch().setResourceLibrary(ResourceLibrary::load(builtLibrary(QStringLiteral("vezres.dll"))));
    }
};
