<?php
// GET GroupsController.php?unique_identifier=<package> -> the game's promotion group name
// ("Group1" ... "Group5") as plain text, with nothing around it: the game compares the answer
// as it stands. Unknown or malformed identifiers get an answer without "Group".
declare(strict_types=1);
require __DIR__ . '/_lookup.php';

$record = cross_promo_lookup('Unknown');
if ($record !== null) {
    $group = $record['group'] ?? null;
    // Only a well-formed group name is ever answered, so a typo in groups.json can't leak out.
    echo (is_string($group) && preg_match('/^Group[1-5]$/D', $group) === 1) ? $group : 'Unknown';
}
