// `npm test` in the source tree: builds the package over the WebAssembly
// module in the CMake build (VORLASK5_BUILD; by default the presets' and
// scripts/setup.sh's ../build/native, or else ../build) and runs its tests
// there, where the native results they are held to are written.
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const made = [join(root, 'build', 'native'), join(root, 'build')].find((dir) =>
  existsSync(join(dir, 'CMakeCache.txt')),
);
const build = resolve(process.env.VORLASK5_BUILD ?? made ?? join(root, 'build', 'native'));
if (!existsSync(join(build, 'CMakeCache.txt'))) {
  console.error(`npm test: no CMake build in ${build}: make one with`);
  console.error(`  cmake -S ${root} -B ${build} -G Ninja`);
  console.error('(or name another with VORLASK5_BUILD=DIR)');
  process.exit(2);
}
const run = (program, args) => {
  const r = spawnSync(program, args, { stdio: 'inherit' });
  if (r.error) {
    console.error(`npm test: ${program}: ${r.error.message}`);
    process.exit(2);
  }
  if (r.status !== 0) process.exit(r.status ?? 1);
};
run('cmake', ['--build', build, '--target', 'vorlask5_npm', 'npm_write_results', 'vorlask5']);
run('ctest', ['--test-dir', build, '-R', '^npm_', '--output-on-failure']);
