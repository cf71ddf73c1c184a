/*
 * Checks how the answer and stage tables are read from CSV text in the Master folder and how rows
 * are then looked up. The fixture gives each test its own asset folder, writes a table there and
 * adds the reading component to the scene. AnswerData reads on its first frame and StageData at
 * creation, so the helper for answers steps the runtime and the one for stages does not. Bad lines
 * are skipped with a warning that names the line, while a table without usable rows is an error.
 * The last test reads the real tables and checks their content.
 */
#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "engine/resources/Resources.h"
#include "game/Data/AnswerData.h"
#include "game/Data/StageData.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Data::Answer;
using Data::AnswerData;
using Data::Stage;
using Data::StageData;
using Engine::LogLevel;

// A plain copy of the five compared fields of Answer, with its own equality and printing so that
// whole tables can be compared and a mismatch is readable. imageNumber carries the brain age, the
// second column.
struct AnswerRow {
    std::int32_t totalPoint;
    std::int32_t imageNumber;
    std::string comment1;
    std::string comment2;
    std::string comment3;
};

std::vector<AnswerRow> Rows(const std::vector<Answer>& answers) {
    std::vector<AnswerRow> rows;
    for (const Answer& answer : answers) {
        rows.push_back({answer.totalPoint, answer.imageNumber, answer.comment1, answer.comment2, answer.comment3});
    }
    return rows;
}

// Has to stay in the same namespace as AnswerRow, because the vector comparison inside the test
// library finds it through the type of its arguments.
bool operator==(const AnswerRow& a, const AnswerRow& b) {
    return a.totalPoint == b.totalPoint && a.imageNumber == b.imageNumber && a.comment1 == b.comment1 &&
           a.comment2 == b.comment2 && a.comment3 == b.comment3;
}

// GoogleTest calls this by name to print a row in a failure message; without it the row would
// appear as raw bytes.
void PrintTo(const AnswerRow& row, std::ostream* out) {
    *out << "{" << row.totalPoint << ", " << row.imageNumber << ", \"" << row.comment1 << "\", \"" << row.comment2
         << "\", \"" << row.comment3 << "\"}";
}

// Returns everything above or below Info in the captured log, so errors are included as well as
// warnings. An empty result therefore means that neither was logged.
std::vector<std::string> Warnings(const Engine::Log::Capture& log) {
    std::vector<std::string> texts;
    for (const Engine::LogEntry& entry : log.Entries()) {
        if (entry.level != LogLevel::Info) {
            texts.push_back(entry.text);
        }
    }
    return texts;
}

// A runtime per case with an asset folder of its own, so each case's table is the only one.
class MasterDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders.
        assets = fs::temp_directory_path() / ("oddcard-data-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left a folder of this name behind, so it is emptied
        // before use.
        fs::remove_all(assets);
        fs::create_directories(assets / "Master");
        runtime.GetResources().AddRoot(assets.string());
    }
    void TearDown() override { fs::remove_all(assets); }

    void WriteTable(const std::string& file, const std::string& text) const {
        // Binary mode keeps the line ends as the case wrote them, which the CR and CRLF cases
        // depend on. The temporary stream closes at the end of the statement, so the text is on
        // disk before anything reads it, and an existing table is replaced.
        std::ofstream(assets / "Master" / file, std::ios::binary) << text;
    }

    // The table as the game reads it: the component in the scene, its first frame run.
    AnswerData& LoadAnswers(const std::string& text) {
        WriteTable("answer.csv", text);
        AnswerData& data = runtime.GetScene().CreateObject("AnswerData").AddComponent<AnswerData>();
        // One frame is enough for the read; without it the returned component would still be
        // empty.
        runtime.Step(1.0f / 30.0f);
        return data;
    }
    StageData& LoadStages(const std::string& text) {
        WriteTable("question.csv", text);
        return runtime.GetScene().CreateObject("StageData").AddComponent<StageData>();
    }

    // Starts without asset roots because the folder is only known in SetUp, which adds it.
    Engine::Runtime runtime{{.seed = 7, .assetRoots = {}}};
    fs::path assets;
    Engine::Log::Capture log;
};

TEST_F(MasterDataTest, AnswerLinesBecomeRowsOrAreSkippedWithTheirLineNamed) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<AnswerRow> rows;
        std::vector<std::string> warnings;
    };
    // A first line whose first field is no integer passes silently as the header, but the same
    // thing further down is a warning. Line numbers count from 1 and include the header. Each
    // table keeps a row with a threshold of 0 or below, since a higher lowest threshold would add
    // a warning of its own. The 32-bit case sits on the edge: 2147483647 is kept, 2147483648 is
    // refused.
    const std::vector<Case> cases = {
        {"header then one row", "rate,age,c1,c2,c3\n0,80,a,b,c\n", {{0, 80, "a", "b", "c"}}, {}},
        {"four fields are not a row",
         "rate,age,c1,c2,c3\n0,80,a,b\n0,70,a,b,c\n",
         {{0, 70, "a", "b", "c"}},
         {"Master/answer line 2: 4 fields, a row needs 5; skipped"}},
        {"a sixth field is ignored", "0,80,a,b,c,extra\n", {{0, 80, "a", "b", "c"}}, {}},
        {"blanks around the number, empty comments",
         "0,80,a,b,c\n 7 ,30,,,\n",
         {{0, 80, "a", "b", "c"}, {7, 30, "", "", ""}},
         {}},
        {"white space inside comments stays", "0,80, a b ,\tc, \n", {{0, 80, " a b ", "\tc", " "}}, {}},
        {"signs", "-5,90,a,b,c\n+5,85,a,b,c\n", {{-5, 90, "a", "b", "c"}, {5, 85, "a", "b", "c"}}, {}},
        {"crlf, lone cr and no final terminator read alike",
         "h\r\n0,80,a,b,c\r\n10,70,d,e,f\r20,60,g,h,i",
         {{0, 80, "a", "b", "c"}, {10, 70, "d", "e", "f"}, {20, 60, "g", "h", "i"}},
         {}},
        {"blank lines and empty spreadsheet rows are passed over",
         "h\n\n0,80,a,b,c\n,,,,\n   \n10,70,a,b,c\n\n",
         {{0, 80, "a", "b", "c"}, {10, 70, "a", "b", "c"}},
         {}},
        {"an age that is not a number",
         "h\n0,eighty,a,b,c\n0,70,a,b,c\n",
         {{0, 70, "a", "b", "c"}},
         {"Master/answer line 2: the brain age \"eighty\" is not an integer; skipped"}},
        {"a typo in the first column after the header",
         "h\n0,80,a,b,c\nl0,70,a,b,c\n",
         {{0, 80, "a", "b", "c"}},
         {"Master/answer line 3: the first field \"l0\" is not an integer; skipped"}},
        {"a threshold beyond 32 bits",
         "h\n0,80,a,b,c\n2147483648,1,a,b,c\n2147483647,2,a,b,c\n",
         {{0, 80, "a", "b", "c"}, {2147483647, 2, "a", "b", "c"}},
         {"Master/answer line 3: the first field \"2147483648\" is not an integer; skipped"}},
        {"a number with a letter after it", "h\n0,80,a,b,c\n5x,1,a,b,c\n", {{0, 80, "a", "b", "c"}},
         {"Master/answer line 3: the first field \"5x\" is not an integer; skipped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by all cases, so it is cleared for the warnings to belong to this
        // table only.
        log.Clear();
        const AnswerData& data = LoadAnswers(c.text);
        EXPECT_TRUE(data.IsComplete());
        // Skipped lines do not make the load a failure as long as a row is left.
        EXPECT_EQ(data.GetLoadError(), "");
        EXPECT_EQ(Rows(data.GetAnswers()), c.rows);
        EXPECT_EQ(Warnings(log), c.warnings);
    }
}

TEST_F(MasterDataTest, AnswerTableIsReadOnTheFirstFrameNotAtCreation) {
    WriteTable("answer.csv", "0,80,a,b,c\n");
    const AnswerData& data = runtime.GetScene().CreateObject("AnswerData").AddComponent<AnswerData>();
    // Before its first frame the component is neither complete nor filled, so users have to wait
    // for IsComplete before they read answers.
    EXPECT_FALSE(data.IsComplete());
    EXPECT_TRUE(data.GetAnswers().empty());

    runtime.Step(1.0f / 30.0f);
    EXPECT_TRUE(data.IsComplete());
    EXPECT_EQ(data.GetAnswers().size(), 1u);
}

TEST_F(MasterDataTest, AMissingOrEmptyAnswerTableEndsTheReadAndSaysWhy) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::string logged;
    };
    // In the last case the only data line has two fields and is skipped, which ends in the same
    // error as a table that holds just a header.
    const Case cases[] = {
        {"missing", std::nullopt, "Master/answer: the answer table is missing or unreadable"},
        {"no rows", std::string("rate,age,c1,c2,c3\n"), "Master/answer: the answer table holds no rows"},
        {"only bad rows", std::string("rate,age\n0,80\n"), "Master/answer: the answer table holds no rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        // Removes the table of the case before; when there is no file, as in the first round, this
        // does nothing.
        fs::remove(assets / "Master" / "answer.csv");
        if (c.text) {
            WriteTable("answer.csv", *c.text);
        }
        const AnswerData& data = runtime.GetScene().CreateObject("AnswerData").AddComponent<AnswerData>();
        runtime.Step(1.0f / 30.0f);
        // The start-up screen waits on this; it must not wait forever.
        EXPECT_TRUE(data.IsComplete());
        EXPECT_NE(data.GetLoadError(), "");
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged));
        // With no rows both lookups return an empty optional, so callers must test the result
        // before using it.
        EXPECT_EQ(data.GetAnswer(50.0f), std::nullopt);
        EXPECT_EQ(data.GetRandomAnswer(), std::nullopt);
    }
}

TEST_F(MasterDataTest, BrainAgeIsTheRowOfTheLargestThresholdNotAboveTheRate) {
    // The thresholds are out of order on purpose: the lookup must find the largest one that fits,
    // not the last line that fits. For 77 the candidates are 0, 50 and 50, and the earlier 50
    // wins; 150 is above them all and takes the row of 100.
    const AnswerData& data = LoadAnswers("rate,age,c1,c2,c3\n"
                                         "0,80,zero,,\n"
                                         "50,50,first fifty,,\n"
                                         "100,20,hundred,,\n"
                                         "50,49,second fifty,,\n");
    struct Case {
        float rate;
        std::optional<std::string> comment;
    };
    const Case cases[] = {
        {0.0f, "zero"},          {0.5f, "zero"},
        {49.99f, "zero"},        {50.0f, "first fifty"},  // equality counts; the earlier of equal thresholds
        {77.0f, "first fifty"},  {99.999f, "first fifty"},
        {100.0f, "hundred"},     {150.0f, "hundred"},
        {-0.5f, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::optional<Answer> answer = data.GetAnswer(c.rate);
        // Both sides must agree on whether there is a row, which makes the two dereferences below
        // valid.
        ASSERT_EQ(answer.has_value(), c.comment.has_value());
        if (answer) {
            EXPECT_EQ(answer->comment1, *c.comment);
        }
    }
    // A rate below the lowest threshold gets no row, and that is not logged either.
    EXPECT_TRUE(Warnings(log).empty());
}

TEST_F(MasterDataTest, ATableWithoutAZeroRowWarnsThatLowRatesGetNoAge) {
    const AnswerData& data = LoadAnswers("10,70,a,b,c\n50,50,a,b,c\n");
    // The gap below 10 is only a warning; the table counts as loaded and works from its lowest
    // threshold upwards.
    EXPECT_EQ(data.GetLoadError(), "");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Master/answer: the lowest threshold is 10%"));
    // Just under the threshold there is no row, while exactly 10 gets the age of 70.
    EXPECT_EQ(data.GetAnswer(9.9f), std::nullopt);
    EXPECT_EQ(data.GetAnswer(10.0f)->imageNumber, 70);
}

TEST_F(MasterDataTest, RandomRowsOfOneRowTablesAreThatRow) {
    const AnswerData& answers = LoadAnswers("0,80,a,b,c\n");
    // The third field of a stage line is ignored, so this row is id 3 with the name abc.
    const StageData& stages = LoadStages("3,abc,def\n");
    // With one row the only valid index is 0, so repeated draws would show a random range that
    // reaches one too far.
    for (int draw = 0; draw < 20; ++draw) {
        EXPECT_EQ(answers.GetRandomAnswer()->imageNumber, 80);
        const std::optional<Stage> stage = stages.GetRandomStage();
        ASSERT_TRUE(stage);
        EXPECT_EQ(stage->Id, 3);
        EXPECT_EQ(stage->Name, "abc");
    }
}

TEST_F(MasterDataTest, StageLinesBecomeRowsOrAreSkippedWithTheirLineNamed) {
    // Read at creation: no frame has run here.
    const StageData& data = LoadStages("id,name\n"
                                       "1,first\r\n"
                                       "word,skipped\n"
                                       "5\n"
                                       " 6 , six ,ignored\n"
                                       "7,");
    ASSERT_EQ(data.GetStages().size(), 3u);
    EXPECT_EQ(data.GetStages()[0].Id, 1);
    EXPECT_EQ(data.GetStages()[0].Name, "first");
    EXPECT_EQ(data.GetStages()[1].Id, 6);
    EXPECT_EQ(data.GetStages()[1].Name, " six ");
    EXPECT_EQ(data.GetStages()[2].Id, 7);
    EXPECT_EQ(data.GetStages()[2].Name, "");
    const std::vector<std::string> expected = {
        "Master/question line 3: the first field \"word\" is not an integer; skipped",
        "Master/question line 4: a stage row needs a name after its id; skipped",
    };
    EXPECT_EQ(Warnings(log), expected);
}

TEST_F(MasterDataTest, AMissingStageTableIsLoggedAndReadsAsEmpty) {
    // No table was written, so the Master folder made by SetUp is empty.
    const StageData& data = runtime.GetScene().CreateObject("StageData").AddComponent<StageData>();
    EXPECT_TRUE(data.GetStages().empty());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Master/question: the stage table is missing or unreadable"));
    EXPECT_EQ(data.GetRandomStage(), std::nullopt);
}

// Counts a last line that has no line end, but adds nothing for the end of file after a final one.
// Blank lines are counted as well.
std::size_t CountLines(const fs::path& file) {
    std::ifstream stream(file);
    std::size_t lines = 0;
    for (std::string line; std::getline(stream, line);) {
        ++lines;
    }
    return lines;
}

TEST(ShippedMasterTables, ReadCompletelyAndBrainAgeNeverRisesWithTheRate) {
    // Capturing starts before the components exist, since the stage table is read, and complained
    // about, while its component is created.
    Engine::Log::Capture log;
    Engine::Runtime runtime{{.seed = 1, .assetRoots = {ODDCARD_SOURCE_ASSETS}}};
    // Both components are fetched before the step: the answer table needs a frame after its
    // component exists.
    AnswerData* answers = AnswerData::Instance();
    StageData* stages = StageData::Instance();
    ASSERT_NE(answers, nullptr);
    ASSERT_NE(stages, nullptr);
    runtime.Step(1.0f / 30.0f);

    EXPECT_TRUE(Warnings(log).empty()) << ::testing::PrintToString(Warnings(log));
    ASSERT_TRUE(answers->IsComplete());
    EXPECT_EQ(answers->GetLoadError(), "");
    // Every line but the header is a row.
    const fs::path master = fs::path(ODDCARD_SOURCE_ASSETS) / "Master";
    // Stricter than the reader, which passes over blank lines: a blank or skipped line in the
    // shipped file makes the two counts differ.
    EXPECT_EQ(answers->GetAnswers().size(), CountLines(master / "answer.csv") - 1);
    EXPECT_EQ(stages->GetStages().size(), CountLines(master / "question.csv") - 1);

    EXPECT_EQ(answers->GetAnswer(0.0f)->imageNumber, 80);
    EXPECT_EQ(answers->GetAnswer(100.0f)->imageNumber, 20);
    std::int32_t previousAge = answers->GetAnswer(0.0f)->imageNumber;
    // Tries 0 to 100 percent in steps of a quarter, which float holds exactly; 199, for example,
    // gives 49.75. Each age is compared with the one before, so it may stay the same or fall but
    // not rise.
    for (int quarter = 0; quarter <= 400; ++quarter) {
        const float rate = static_cast<float>(quarter) / 4.0f;
        const std::optional<Answer> answer = answers->GetAnswer(rate);
        ASSERT_TRUE(answer) << rate;
        EXPECT_LE(answer->imageNumber, previousAge) << rate;
        EXPECT_FALSE(answer->comment1.empty()) << rate;
        previousAge = answer->imageNumber;
    }

    // One stage row per stage of a default run, numbered from 1.
    ASSERT_EQ(stages->GetStages().size(), 200u);
    for (std::size_t i = 0; i < stages->GetStages().size(); ++i) {
        // Ids must run from 1 without gaps and in file order: the row at index 0 has id 1, the
        // last one has id 200.
        EXPECT_EQ(stages->GetStages()[i].Id, static_cast<std::int32_t>(i + 1));
        EXPECT_FALSE(stages->GetStages()[i].Name.empty());
    }
}

} // namespace
