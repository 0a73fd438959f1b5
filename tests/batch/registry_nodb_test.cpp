// Run with PROJ's data directory pointing nowhere (see CMakeLists.txt): the
// registry must say what is missing instead of failing later or crashing.

#include <string>

#include <gtest/gtest.h>

#include "registry.h"

TEST(RegistryWithoutDatabase, OpeningFailsWithAMessage) {
    try {
        Registry registry;
        FAIL() << "the registry opened without a database";
    } catch (const RegistryError &e) {
        const std::string message = e.Message();
        EXPECT_NE(message.find("cannot open PROJ's database"), std::string::npos) << message;
        EXPECT_NE(message.find("proj-data"), std::string::npos) << message;
        EXPECT_EQ(message.find("proj_context_get_database_path"), std::string::npos) << message;
    }
}
