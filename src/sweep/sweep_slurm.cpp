/*
 * Spreads numbered runs over Slurm array tasks and writes both the batch script and the sbatch
 * commands that start it. slurmArraysOf fixes the script path, the runs per task and the tasks per
 * array; the other functions take that result, so their numbering agrees. Runs, tasks and array
 * indices count from 1, while an array's offset is the number of tasks before it. The script
 * reverses the same arithmetic in shell to find its lines of the jobs file.
 */
#include "sweep/sweep_slurm.h"

#include <algorithm>

#include "sweep/sweep_launch.h"

namespace quendra {

namespace {

size_t tasksOf(const SlurmArrays& arrays, size_t runs) {
  // Rounds up so that a last, partly filled task counts: 10 runs at 4 per task give 3 tasks.
  // runsPerTask must be at least 1, as it is the divisor.
  const size_t perTask = static_cast<size_t>(arrays.runsPerTask);
  return (runs + perTask - 1) / perTask;
}

std::string sbatchLine(const SlurmArrays& arrays, const std::string& indices, size_t offset) {
  return "sbatch --array=" + indices + " " + shellQuoted(arrays.script) + " " +
         std::to_string(offset);
}

}  // namespace

// maxArraySize must be at least 2, since with 0 tasks per array the offset in sbatchLines would
// never advance.
SlurmArrays slurmArraysOf(const SlurmSettings& settings, const std::string& script) {
  // Indices run from 1 to MaxArraySize - 1, the largest Slurm takes.
  return {script, settings.runsPerTask, static_cast<int>(settings.maxArraySize - 1)};
}

std::string slurmScript(const SlurmSettings& settings, const SlurmArrays& arrays, size_t runs,
                        const std::string& sweepDirectory, const std::string& jobsFile) {
  const size_t tasks = tasksOf(arrays, runs);
  // Size of the first array, for the script's own --array line; the --array of a printed sbatch
  // command overrides it.
  const size_t first = std::min(tasks, static_cast<size_t>(arrays.tasksPerArray));
  const std::string throttle = settings.throttle > 0 ? "%" + std::to_string(settings.throttle) : "";
  const std::string perTask = std::to_string(arrays.runsPerTask);
  std::string text =
      "#!/bin/bash\n"
      "# A Quendra sweep of " +
      std::to_string(runs) +
      " runs as Slurm job arrays. Array task k,\n"
      "# submitted with offset F (the script's argument, 0 when none), runs " +
      (arrays.runsPerTask == 1 ? std::string("line F + k of\n# the jobs file.")
                               : "lines (F + k - 1) * " + perTask + " + 1\n# to (F + k) * " +
                                     perTask + " of the jobs file, one after another.") +
      " Submit every array, each on its own:\n";
  for (const std::string& line : sbatchLines(arrays, runs, settings.throttle)) {
    text += "#   " + line + "\n";
  }
  text +=
      "# and when every task has ended:\n"
      "#   quendra sweep --collect " +
      shellQuoted(sweepDirectory) +
      "\n"
      "#SBATCH --job-name=quendra-sweep\n"
      "#SBATCH --array=1-" +
      std::to_string(first) + throttle +
      "\n"
      "#SBATCH --ntasks=1\n"
      "#SBATCH --cpus-per-task=1\n"
      "#SBATCH --time=" +
      settings.time +
      "\n"
      "#SBATCH --mem=" +
      settings.memory +
      "\n"
      "#SBATCH --output=\"" +
      sweepDirectory +
      "/slurm-%A_%a.out\"\n"
      "set -eu\n"
      "jobs=" +
      shellQuoted(jobsFile) +
      "\n"
      "runs=" +
      std::to_string(runs) +
      "\n"
      "per_task=" +
      std::to_string(arrays.runsPerTask) +
      "\n"
      "offset=${1:-0}\n"
      "task=${SLURM_ARRAY_TASK_ID:-}\n"
      "case \"$offset:$task\" in\n"
      "  *[!0-9:]* | :* | *:) echo \"quendra sweep: run as a Slurm array task, with a whole "
      "offset (task '$task', offset '$offset')\" >&2; exit 2 ;;\n"
      "esac\n"
      "first=$(( (offset + task - 1) * per_task + 1 ))\n"
      "last=$(( first + per_task - 1 ))\n"
      "if [ \"$task\" -lt 1 ] || [ \"$first\" -gt \"$runs\" ]; then\n"
      "  echo \"quendra sweep: array task $task with offset $offset is none of the $runs "
      "runs\" >&2\n"
      "  exit 2\n"
      "fi\n"
      "[ \"$last\" -le \"$runs\" ] || last=$runs\n"
      "failed=0\n"
      "while IFS= read -r command; do\n"
      "  /bin/sh -c \"$command\" || failed=1\n"
      "done < <(sed -n \"${first},${last}p;${last}q\" \"$jobs\")\n"
      "exit $failed\n";
  return text;
}

std::vector<std::string> sbatchLines(const SlurmArrays& arrays, size_t runs, int throttle) {
  std::vector<std::string> lines;
  const size_t tasks = tasksOf(arrays, runs);
  const size_t perArray = static_cast<size_t>(arrays.tasksPerArray);
  const std::string bound = throttle > 0 ? "%" + std::to_string(throttle) : "";
  // 2500 tasks at 1000 per array give offsets 0, 1000 and 2000 with 1000, 1000 and 500 tasks; no
  // runs give no line.
  for (size_t offset = 0; offset < tasks; offset += perArray) {
    const size_t count = std::min(perArray, tasks - offset);
    lines.push_back(sbatchLine(arrays, "1-" + std::to_string(count) + bound, offset));
  }
  return lines;
}

std::vector<std::string> sbatchRerunLines(const SlurmArrays& arrays, const std::vector<int>& runs) {
  std::vector<std::string> lines;
  const int perArray = arrays.tasksPerArray;
  std::vector<int> indices;
  // No array has offset -1, so the first run always opens one, and the flush before it finds no
  // indices and adds nothing.
  int offset = -1;
  auto flush = [&] {
    if (!indices.empty()) {
      lines.push_back(sbatchLine(arrays, numberRanges(indices), static_cast<size_t>(offset)));
    }
    indices.clear();
  };
  for (const int run : runs) {
    const int task = (run - 1) / arrays.runsPerTask + 1;
    // With 4 runs per task and 3 tasks per array, run 13 is in task 4, which is index 1 at offset
    // 3.
    const int taskOffset = (task - 1) / perArray * perArray;
    if (taskOffset != offset) {
      flush();
      offset = taskOffset;
    }
    // Runs of one task are adjacent because the input ascends, so comparing with the last index is
    // enough to list a task once.
    if (indices.empty() || indices.back() != task - offset) indices.push_back(task - offset);
  }
  // No later run closes the last array, so it is written here.
  flush();
  return lines;
}

}  // namespace quendra
