// The end-of-scan step that turns what the decoders left in the store into the finalised guide: clean texts,
// summary links, real start dates built from MediaHighway day and hour codes, and per-channel programme lists
// sorted by start time.
#pragma once

class TEpgStore;

/// Finalises a scanned store once, after every capture filter has been removed; never on a store filled by a
/// loader (it would shift hours and swap durations a second time). hourBias, in whole hours, is added to every
/// MediaHighway start. store.DigitalPlusMode selects the Digital+ rules.
///
/// A programme is kept out of every channel list, and so is neither shown nor written, when its channel is 0 or
/// when its MediaHighway hour code (28 to 31) or minute (60 to 63) is no time of day; its other fields are
/// finalised like the rest, its start being midnight of its day plus the bias.
///
/// Titles and theme texts of both formats are cleaned, and so are summaries; line breaks in titles, theme texts
/// and channel names become blanks (the guide file holds each of them on one line), summaries keep theirs.
void FinaliseGuide(TEpgStore& store, int hourBias);
