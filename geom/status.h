// geom/status.h: the outcome of every step of a run, and of the run itself.
// Every layer returns these, so the enum sits on the ground floor and
// includes nothing; the message texts written back to the host belong to
// the output step in app/. A non-zero value selects the message written.
#pragma once

enum StatusCode {
    Ok = 0,                          // the fillet arc was constructed
    RadiusTooLarge = 1,              // no fillet of this or any larger radius fits the chosen sides
    CannotOpenExchangeFile = 2,      // jwc_temp.txt could not be opened or read
    BasePointNotAtIntersection = 3,  // no corner of the indicated rectangle is on the elements
    NotTwoElements = 4,              // the picked elements are not two of a kind the tool rounds
    BatchFileNotFound = 5,           // the "/B" batch file could not be opened
    RadiusTooSmall = 6,              // a larger radius would fit the chosen sides
    RadiusNotValid = 7,              // the radius is negative or its text holds no number
};
