// gallowind-replay: reads recorded matches (a file holding one encoded record, or a profile
// file, whose newest record is taken) and, given two, names the first card turn at which
// they differ: two devices of one online match should hold the same record.
//
//   gallowind-replay A          what the record holds: board, card turns, missed chances
//   gallowind-replay A B        0 when A and B are the same match, 1 with the first difference
//   gallowind-replay --record N A ...   take the N-th newest record of a profile (0: newest)
//
// Exit code 2: a file that cannot be read or holds no record.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "match/match_record.h"
#include "platform/key_value_store.h"
#include "profile/match_records.h"

namespace {

using gw::MatchRecord;

bool isProfile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    char head[16] = {};
    in.read(head, sizeof head);
    return in.gcount() == 16 && std::string(head, 15) == "SQLite format 3";
}

std::optional<MatchRecord> load(const std::string& arg, int newest, std::string& error) {
    std::filesystem::path p(arg);
    if (std::filesystem::is_directory(p)) p /= "profile.db";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) {
        error = "no such file";
        return std::nullopt;
    }
    std::string text;
    if (isProfile(p)) {
        auto opened = gw::KeyValueStore::open(p);
        if (!opened.store) {
            error = "the profile cannot be opened";
            return std::nullopt;
        }
        const auto all = gw::match_records::All(*opened.store);
        if (newest < 0 || newest >= static_cast<int>(all.size())) {
            error = "the profile holds " + std::to_string(all.size()) + " recorded matches";
            return std::nullopt;
        }
        text = all[all.size() - 1 - static_cast<std::size_t>(newest)];
    } else {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.pop_back();
    }
    auto rec = MatchRecord::Decode(text);
    if (!rec) error = "not a recorded match";
    return rec;
}

void describe(const MatchRecord& r) {
    std::printf("board size %d, %zu cards, %d players (slot %d on this device%s)\n", r.difficulty,
                r.sets.size(), r.players, r.localSlot, r.online ? ", online" : "");
    const gw::ReplayState end = gw::Replay(r);
    std::printf("%zu card turns over %.2f s; scores", r.turns.size(),
                r.turns.empty() ? 0.0 : static_cast<double>(r.turns.back().hundredths) / 100.0);
    for (int s = 0; s < r.players && s < 4; ++s)
        std::printf(" %d", end.score[static_cast<std::size_t>(s)]);
    std::printf("\n");
    for (const gw::MissedChance& m : gw::FindMissedChances(r)) {
        std::printf("missed chance at card turn %d: slot %d, cards %d %d %d\n", m.turnIndex, m.slot,
                    m.cards[0], m.cards[1], m.cards[2]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    int newest = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::puts(
                "usage: gallowind-replay [--record N] A [B]\n"
                "A and B: a file with one encoded record, or a profile (profile.db or its "
                "folder)");
            return 0;
        }
        if (a == "--record" && i + 1 < argc) {
            try {
                newest = std::stoi(argv[++i]);
            } catch (...) {
                newest = -1;
            }
            if (newest < 0) {
                std::fprintf(stderr, "--record: a number from 0\n");
                return 2;
            }
            continue;
        }
        files.push_back(a);
    }
    if (files.empty() || files.size() > 2) {
        std::fprintf(stderr, "usage: gallowind-replay [--record N] A [B]\n");
        return 2;
    }
    std::vector<MatchRecord> records;
    for (const std::string& f : files) {
        std::string error;
        auto r = load(f, newest, error);
        if (!r) {
            std::fprintf(stderr, "%s: %s\n", f.c_str(), error.c_str());
            return 2;
        }
        records.push_back(std::move(*r));
    }
    if (records.size() == 1) {
        describe(records[0]);
        return 0;
    }
    const auto diff = gw::CompareRecords(records[0], records[1]);
    if (!diff) {
        std::printf("same match: %zu card turns\n", records[0].turns.size());
        return 0;
    }
    if (diff->turn < 0)
        std::printf("different matches: %s\n", diff->what.c_str());
    else
        std::printf("first difference at card turn %d: %s\n", diff->turn, diff->what.c_str());
    return 1;
}
