#!/bin/bash
# A Pendula sweep under Slurm: one MPI rank per machine, each on all the cores it was
# given. Submit with `sbatch sweep.slurm`, or `sbatch sweep.slurm SWEEP-OPTIONS...` for
# another sweep than the one below. PENDULA names the program if it is not on PATH.
#SBATCH --job-name=pendula-sweep
#SBATCH --nodes=4
#SBATCH --ntasks-per-node=1
#SBATCH --cpus-per-task=16
#SBATCH --time=01:00:00
#SBATCH --output=pendula-sweep-%j.log
set -euo pipefail

cores=${SLURM_CPUS_PER_TASK:-$(nproc)}
if [[ $# -eq 0 ]]; then
  set -- --vary drive-amplitude=0:2:1000 --vary drive-frequency=0.2:2:1000 \
    --ignore 20000 --store 20000 --measure lyapunov -o map.h5
fi

# Open MPI takes the machines from the allocation; PE binds each rank to its cores,
# where its --threads run.
mpirun --map-by "ppr:1:node:PE=${cores}" --bind-to core \
  "${PENDULA:-pendula}" sweep --threads "${cores}" "$@"
