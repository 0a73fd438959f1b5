#pragma once
// Internal to the registry: the operations between two CRSs as the last
// search found them, kept between runs, and planned again from what is kept.
//
// PROJ's search for every operation between two CRSs, chains through other
// CRSs included, sets up every candidate it considers: some 70 ms for ED50
// to WGS 84, most of a one-point run. What a choice needs of the result is
// small and changes only with the registry: each candidate's names,
// accuracy and area, whether it is a null operation, what supersedes it,
// and which registry operations it is made of. That is kept in one small
// file per pair of CRSs in PROJ's user-writable folder (where PROJ keeps
// what it downloads), under a key naming PROJ's release, the database
// file and the versions the database records; a file that does not match
// the key, or cannot be read whole, is not used; the key also names the
// build of the registry module, whose rules made the plans, and where PROJ
// looks for grids. What depends on this machine's grids is looked at anew
// at each run: a candidate that runs with a grid is planned again from its
// registry operations; one refused for a missing grid stands while the grid
// files that decided it lie as they did.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <proj.h>

#include "registry.h"
#include "session.h"

// One candidate as kept: its description, and how to make it again.
struct CandidateRecipe {
    // Code, names, CRSs, accuracy, area, deprecation, Reverse, Null and
    // SupersededBy as the search gave them; nothing of the plan.
    RegistryOperation Op;
    // The operation's own source and target CRS ("EPSG:4230"): the ends of
    // its plan.
    std::string From, To;
    // Its parts in order: a registry operation's identifier
    // ("EPSG:1133", "INVERSE(EPSG):1149"), or "" for a conversion that
    // only changes how a point is written (it adds no step).
    std::vector<std::string> Parts;
    // Its plan, when that depends on the registry alone: native steps
    // without a grid (translations, Helmert, offsets), or no steps for one
    // kept as Missing. Without it, the parts are read and planned anew at
    // each run.
    std::optional<OperationPlan> Plan;
    // A candidate refused for a grid that is not installed (op.MissingGrid
    // and op.Refusal kept as they were). It stands as long as each grid
    // file in Grids still lies as it did (GridPresence); when one has come
    // or gone, the search is made again.
    bool Missing = false;
    // The grid files whose presence decided it, by name, each with how it
    // lay in PROJ's folders (GridPresence).
    std::vector<std::pair<std::string, std::size_t>> Grids;
};

// The key of the candidates from `src` to `tgt` (the registry's own
// identifiers) with this PROJ, this database and this build; "" when the
// build cannot be told (then nothing is kept or read).
std::string CandidateKey(Session &s, const std::string &src, const std::string &tgt);

// The candidates kept under `key`; nothing when there are none, or the
// file or its folder is not this user's own (or others may write in the
// folder), or the file is not a regular file, is too large, or does not
// read whole.
std::optional<std::vector<CandidateRecipe>> LoadCandidates(Session &s, const std::string &key);

// Keeps `candidates` under `key`, replacing what was kept (a new file
// renamed over the old one, so a run reading at the same time reads one or
// the other whole). A folder or file that cannot be written is left alone:
// the next run searches again.
void StoreCandidates(Session &s, const std::string &key,
                     const std::vector<CandidateRecipe> &candidates);

// Sets op.IsTranslation and op.Shift (as registered, like the direction a
// listing shows) when `singleTransformation` is one transformation whose
// plan is one translation.
void NoteTranslation(RegistryOperation &op, bool singleTransformation);

// How one part of a candidate (a chain's step, or the operation itself) is
// read again from the registry: its identifier, or "" for a conversion;
// nothing when it has no identifier to read it by.
std::optional<std::string> PartRecipe(const PJ *part);

// What replanning reads from the registry, read once: chains share the
// same few operations (ED50 to WGS 84: 73 candidates, 23 operations).
struct ReplanReads {
    std::map<std::string, CrsEnd> Ends;  // by CRS identifier
    std::map<std::string, PjPtr> Parts;  // by part identifier; null: unreadable
    // The names in each of PROJ's folders, in lower case.
    std::map<std::string, std::set<std::string>> Folders;
};

// How a grid file `name` ("nl_nsgi_rdtrans2018.tif", "netherlands/rdtrans2008")
// lies in PROJ's folders: 0 not at all, 1 under that exact name (a regular
// file), 2 only under the name in other letter case (the native planner
// takes such a file).
std::size_t GridPresence(const std::string &name, ReplanReads &reads);

// The grid files that decide whether `op`, made of `parts`, can run: every
// grid PROJ says it uses, and the file names its operations are registered
// with, each with its GridPresence. Nothing when PROJ cannot list them,
// would fetch them over the network, or sees a grid otherwise than
// GridPresence does.
std::optional<std::vector<std::pair<std::string, std::size_t>>> WatchedGrids(
    Session &s, const PJ *op, const std::vector<const PJ *> &parts, ReplanReads &reads);

// Plans a kept candidate from its parts, read anew from the registry (the
// grids as installed now), into `op`; false when a part or an end cannot
// be read, or only PROJ could run it (then the search is made again).
bool Replan(Session &s, const CandidateRecipe &kept, ReplanReads &reads, RegistryOperation &op);

// Whether planning `kept` again gives `planned` exactly, step for step and
// number for number: what is kept must never choose otherwise than the
// search it stands for.
bool ReplansAs(Session &s, const CandidateRecipe &kept, ReplanReads &reads,
               const RegistryOperation &planned);
